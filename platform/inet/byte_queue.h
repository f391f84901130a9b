#pragma once
// The unread body bytes of one request: a first-in first-out queue of fixed-size blocks, so
// that appending and taking bytes never moves the bytes already queued (a flat buffer would
// copy the whole queue each time it grows or is compacted). Not thread-safe: the request's
// lock guards it.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace lumexo::inet {

// Emptied queue blocks kept for the next queue, up to a bound. Each request has a queue of its
// own and each session an I/O thread of its own; without the pool every download would fill
// freshly mapped memory (and take a page fault per page of it), since the allocator hands the
// freed blocks of an ended thread back to the system. Thread-safe.
class BlockPool {
  public:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    explicit BlockPool(std::size_t maxKeptBlocks) : m_maxKept(maxKeptBlocks) {}

    // The pool every queue uses unless given another.
    static BlockPool& Shared();

    // A kept block, or a new one.
    std::unique_ptr<char[]> Take();
    // Keeps `block` for a later Take, or frees it when the pool holds its bound already.
    void Give(std::unique_ptr<char[]> block);
    std::size_t KeptBlocks() const;

  private:
    const std::size_t m_maxKept;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_kept;
};

class ByteQueue {
  public:
    explicit ByteQueue(BlockPool& pool = BlockPool::Shared()) : m_pool(pool) {}
    ~ByteQueue();
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    void Append(const char* data, std::size_t count);
    // Moves up to `count` bytes to `out`; answers how many.
    std::size_t Take(char* out, std::size_t count);

  private:
    static constexpr std::size_t kBlockBytes = BlockPool::kBlockBytes;
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t begin = 0;  // first unread byte
        std::size_t end = 0;    // one past the last written byte
    };
    BlockPool& m_pool;
    std::deque<Block> m_blocks;
    std::size_t m_size = 0;
};

}  // namespace lumexo::inet
