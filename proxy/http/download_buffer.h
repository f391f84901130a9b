#pragma once
// The body of one download: kept in memory up to a small limit, then moved to a temporary file
// ("dpt") that is deleted with the buffer. Shared by reference (RefPtr): the request that fills
// it, the monitor that counts its bytes and whoever keeps the result each hold one, so a body
// replaced or closed on one thread is never freed under another's reader. Every member
// function may be called from any thread; the content is guarded by the buffer's own lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/ref_counted.h"
#include "platform/base/win_types.h"
#include "platform/system/scoped_fd.h"

namespace lumexo {

// The system's numbers for a move to another drive and for a file that ended early.
inline constexpr DWORD kErrorNotSameDevice = 17;
inline constexpr DWORD kErrorHandleEof = 38;

class DownloadBuffer final : public RefCounted<DownloadBuffer> {
  public:
    // The memory limit is the smaller of `requestedSize` and 1024 bytes.
    explicit DownloadBuffer(int requestedSize);

    // Appends bytes; false when the temporary file cannot be created or written (the buffer
    // then keeps refusing bytes).
    bool Append(const void* bytes, int count);
    // The bytes appended so far; read without the lock, so a monitor never waits for a write.
    int Size() const { return m_size.load(std::memory_order_acquire); }

    // Copies up to `count` bytes from `offset` to `destination`: how many (0 at or past the
    // end), or -1 when the temporary file cannot be read. A body in its file stays there.
    int ReadAt(int offset, void* destination, int count) const;

    // Copies the whole content to `destination`: the size, or -1 when the buffer is empty, the
    // capacity is smaller than the size or the file cannot be read; with no destination, the
    // size.
    int CopyOut(void* destination, int capacity) const;

    // Writes the whole content to the open file `fd` (at its position) without bringing a body
    // that moved to a file into memory. ERROR_SUCCESS or the system's error.
    [[nodiscard]] DWORD WriteTo(int fd) const;

    // Moves the body's temporary file to `name` in the open folder `folderFd` (replacing what
    // is there) and gives it the mode `mode` minus the process's umask; the buffer then no
    // longer holds a body. ERROR_SUCCESS; kErrorNotSameDevice when the target is on another
    // file system, ERROR_INVALID_FUNCTION when the body is still in memory (write it then);
    // else the system's error.
    [[nodiscard]] DWORD MoveFileTo(int folderFd, const std::string& name, unsigned mode);

    // Where the body lives once it left memory; empty until then.
    std::u16string TempFilePath() const;
    int MemoryLimit() const { return m_memoryLimit; }

    static constexpr int kMaxMemory = 1024;

    // Removes the body files ("tmp*.dpt") that killed processes left in this integrity
    // level's temporary folder: those whose lock is free and that were not changed for a
    // while (a live buffer holds its file's lock). Answers how many were removed.
    static int SweepLeftovers();

  private:
    friend class RefCounted<DownloadBuffer>;
    ~DownloadBuffer();

    // The rest need m_mutex held.
    bool MoveToFile();
    bool WriteToFile(const void* bytes, std::size_t count);
    // A descriptor that reads the temporary file, opened on first use; -1 when it cannot be.
    int ReadDescriptor() const;

    mutable std::mutex m_mutex;
    std::u16string m_tempPath;
    std::vector<std::uint8_t> m_memory;
    ScopedFd m_file;             // the temporary file, written at its end
    mutable ScopedFd m_readFd;   // the same file, read at offsets
    bool m_failed = false;       // a write failed: the body is incomplete
    std::atomic<int> m_size{0};  // written under m_mutex
    const int m_memoryLimit;
};

}  // namespace lumexo
