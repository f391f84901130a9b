#include "proxy/http/download_buffer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/text.h"
#include "platform/base/write_all.h"
#include "platform/inet/leftover_files.h"
#include "platform/system/last_error.h"
#include "platform/system/temp_files.h"
#include "platform/system/temp_path.h"

namespace lumexo {

DownloadBuffer::DownloadBuffer(int requestedSize)
    : m_memoryLimit(std::min(requestedSize, kMaxMemory)) {}

DownloadBuffer::~DownloadBuffer() {
    if (!m_tempPath.empty())
        ::unlink(Utf16ToUtf8(m_tempPath).c_str());
}

bool DownloadBuffer::Append(const void* bytes, int count) {
    if (count < 0)
        return false;
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    if (count == 0)
        return true;
    const int size = m_size.load(std::memory_order_relaxed);
    if (m_file) {
        if (!WriteToFile(bytes, static_cast<std::size_t>(count)))
            return false;
        m_size.store(size + count, std::memory_order_release);
        return true;
    }
    if (size + count > m_memoryLimit) {
        // Straight to the file: what is in memory first, then these bytes, never both copied
        // into memory together.
        if (!MoveToFile() || !WriteToFile(bytes, static_cast<std::size_t>(count)))
            return false;
    } else {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        m_memory.insert(m_memory.end(), first, first + count);
    }
    m_size.store(size + count, std::memory_order_release);
    return true;
}

bool DownloadBuffer::WriteToFile(const void* bytes, std::size_t count) {
    if (WriteAll(m_file.Get(), bytes, count))
        return true;
    m_failed = true;
    return false;
}

bool DownloadBuffer::MoveToFile() {
    std::optional<TempFile> temp = OpenTempFile(u"dpt", FileMode::kBinary);
    if (!temp) {
        m_failed = true;
        return false;
    }
    m_tempPath = temp->path;
    // Written with the descriptor itself: no buffer in between, so a reader at an offset sees
    // every byte counted in the size.
    m_file.Reset(::dup(::fileno(temp->file.get())));
    if (!m_file) {
        m_failed = true;
        return false;
    }
    // Held while the buffer lives: a sweep of leftovers at another process's start takes only
    // files whose lock is free, those of a process that was killed.
    (void)::flock(m_file.Get(), LOCK_EX | LOCK_NB);
    if (!WriteToFile(m_memory.data(), m_memory.size()))
        return false;
    std::vector<std::uint8_t>().swap(m_memory);
    return true;
}

int DownloadBuffer::ReadDescriptor() const {
    if (!m_readFd && m_file) {
        // The descriptor of the exclusive create, opened again for reading: never the name,
        // which could have been replaced in between.
        const std::string self = "/proc/self/fd/" + std::to_string(m_file.Get());
        m_readFd.Reset(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    }
    return m_readFd.Get();
}

int DownloadBuffer::ReadAt(int offset, void* destination, int count) const {
    std::lock_guard lock(m_mutex);
    const int size = m_size.load(std::memory_order_relaxed);
    if (offset < 0 || count < 0)
        return -1;
    if (offset >= size || count == 0)
        return 0;
    const int wanted = std::min(count, size - offset);
    if (!m_file) {
        std::memcpy(destination, m_memory.data() + offset, static_cast<std::size_t>(wanted));
        return wanted;
    }
    const int fd = ReadDescriptor();
    if (fd < 0)
        return -1;
    auto* next = static_cast<std::uint8_t*>(destination);
    int done = 0;
    while (done < wanted) {
        ssize_t n = ::pread(fd, next + done, static_cast<std::size_t>(wanted - done),
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;  // the file is shorter than the bytes counted: it was changed
        done += static_cast<int>(n);
    }
    return done;
}

int DownloadBuffer::CopyOut(void* destination, int capacity) const {
    const int size = Size();
    if (!destination)
        return size;
    if (size == 0 || capacity < size)
        return -1;
    return ReadAt(0, destination, size) == size ? size : -1;
}

DWORD DownloadBuffer::WriteTo(int fd) const {
    std::lock_guard lock(m_mutex);
    const int size = m_size.load(std::memory_order_relaxed);
    if (!m_file)
        return WriteAll(fd, m_memory.data(), static_cast<std::size_t>(size))
                   ? static_cast<DWORD>(ERROR_SUCCESS)
                   : ErrorFromErrno(errno);
    const int source = ReadDescriptor();
    if (source < 0)
        return ErrorFromErrno(errno);
    off_t offset = 0;
    while (offset < size) {
        // In the kernel, page by page: the body never passes through this process's memory.
        ssize_t n = ::sendfile(fd, source, &offset, static_cast<size_t>(size - offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? ErrorFromErrno(errno) : kErrorHandleEof;
    }
    return ERROR_SUCCESS;
}

DWORD DownloadBuffer::MoveFileTo(int folderFd, const std::string& name, unsigned mode) {
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return static_cast<DWORD>(ERROR_INVALID_FUNCTION);
    const std::string source = Utf16ToUtf8(m_tempPath);
    if (::renameat(AT_FDCWD, source.c_str(), folderFd, name.c_str()) != 0)
        return errno == EXDEV ? kErrorNotSameDevice : ErrorFromErrno(errno);
    // The file keeps the temporary file's private mode until given the one asked for; its
    // descriptor is still ours, whatever the name leads to now.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int chmodResult = ::fchmod(m_file.Get(), static_cast<mode_t>(mode) & ~mask);
    const int chmodError = errno;
    m_file.Reset();
    m_readFd.Reset();
    m_tempPath.clear();
    m_size.store(0, std::memory_order_release);
    return chmodResult == 0 ? static_cast<DWORD>(ERROR_SUCCESS) : ErrorFromErrno(chmodError);
}

std::u16string DownloadBuffer::TempFilePath() const {
    std::lock_guard lock(m_mutex);
    return m_tempPath;
}

int DownloadBuffer::SweepLeftovers() {
    std::string folder = Utf16ToUtf8(GetTempPath());
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return 0;
    return inet::RemoveLeftoverFiles(
        folder, inet::kLeftoverAge,
        [](std::string_view name) { return name.starts_with("tmp") && name.ends_with(".dpt"); },
        nullptr);
}

}  // namespace lumexo
