#pragma once
// The unread body bytes of one request: a first-in first-out queue of fixed-size blocks, so
// that appending and taking bytes never moves the bytes already queued (a flat buffer would
// copy the whole queue each time it grows or is compacted). Not thread-safe: the request's
// lock guards it.

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace lumexo::inet {

class ByteQueue {
  public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    void Append(const char* data, std::size_t count);
    // Moves up to `count` bytes to `out`; answers how many.
    std::size_t Take(char* out, std::size_t count);

  private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t begin = 0;  // first unread byte
        std::size_t end = 0;    // one past the last written byte
    };
    std::deque<Block> m_blocks;
    // Emptied blocks kept for the next appends: a queue that fills and drains again and again
    // reuses the same memory instead of having fresh pages mapped in (and faulted) each time.
    // They number at most the most blocks the queue ever held.
    std::vector<std::unique_ptr<char[]>> m_spares;
    std::size_t m_size = 0;
};

}  // namespace lumexo::inet
