#pragma once
// The body of one download: kept in memory up to a small limit, then moved to a temporary file
// ("dpt") that is deleted with the buffer. Reference-counted: it starts with one reference and
// the last Release destroys it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

// The system's numbers for a move to another drive and for a file that ended early.
inline constexpr DWORD kErrorNotSameDevice = 17;
inline constexpr DWORD kErrorHandleEof = 38;

class DownloadBuffer {
  public:
    // The memory limit is the smaller of `requestedSize` and 1024 bytes.
    explicit DownloadBuffer(int requestedSize);
    DownloadBuffer(const DownloadBuffer&) = delete;
    DownloadBuffer& operator=(const DownloadBuffer&) = delete;

    void AddRef();
    void Release();

    // Appends bytes; false when the temporary file cannot be created or written.
    bool Append(const void* bytes, int count);
    int Size() const { return m_size; }

    // Copies the whole content to `destination`: the size, or -1 when the buffer is empty or
    // the capacity is smaller than the size; with no destination, the size. Brings a body that
    // moved to a file back into memory first.
    int CopyOut(void* destination, int capacity);

    // Writes the whole content to the open file `fd` (at its position) without bringing a body
    // that moved to a file back into memory. ERROR_SUCCESS or the system's error.
    [[nodiscard]] DWORD WriteTo(int fd);

    // Moves the body's temporary file to `name` in the open folder `folderFd` (replacing what
    // is there) and gives it the mode `mode` minus the process's umask; the buffer then no
    // longer holds a body. ERROR_SUCCESS; kErrorNotSameDevice when the target is on another
    // file system, ERROR_INVALID_FUNCTION when the body is still in memory (write it then);
    // else the system's error.
    [[nodiscard]] DWORD MoveFileTo(int folderFd, const std::string& name, unsigned mode);

    // Where the body lives once it left memory; empty until then.
    const std::u16string& TempFilePath() const { return m_tempPath; }
    int MemoryLimit() const { return m_memoryLimit; }

    static constexpr int kMaxMemory = 1024;

    // Removes the body files ("tmp*.dpt") that killed processes left in this integrity
    // level's temporary folder: those whose lock is free and that were not changed for a
    // while (a live buffer holds its file's lock). Answers how many were removed.
    static int SweepLeftovers();

  private:
    ~DownloadBuffer();
    bool MoveToFile();
    bool LoadFileIntoMemory();
    // A descriptor that reads the temporary file (flushed first); -1 when it cannot be had.
    int OpenForReading();

    int m_refCount = 1;  // guarded by being touched only with the owner's entry lock or alone
    std::u16string m_tempPath;
    std::vector<std::uint8_t> m_memory;
    int m_size = 0;
    std::FILE* m_file = nullptr;
    int m_memoryLimit;
};

}  // namespace lumexo
