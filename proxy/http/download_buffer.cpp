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
#include "platform/inet/leftover_files.h"
#include "platform/system/last_error.h"
#include "platform/system/scoped_fd.h"
#include "platform/system/temp_files.h"
#include "platform/system/temp_path.h"

namespace lumexo {

DownloadBuffer::DownloadBuffer(int requestedSize)
    : m_memoryLimit(std::min(requestedSize, kMaxMemory)) {}

DownloadBuffer::~DownloadBuffer() {
    if (m_file)
        std::fclose(m_file);
    if (!m_tempPath.empty())
        ::unlink(Utf16ToUtf8(m_tempPath).c_str());
}

void DownloadBuffer::AddRef() {
    __atomic_add_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL);
}

void DownloadBuffer::Release() {
    if (__atomic_sub_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL) == 0)
        delete this;
}

bool DownloadBuffer::Append(const void* bytes, int count) {
    if (count <= 0)
        return count == 0;
    if (m_file) {
        if (std::fwrite(bytes, 1, static_cast<size_t>(count), m_file) !=
            static_cast<size_t>(count)) {
            std::fclose(m_file);
            m_file = nullptr;
            return false;
        }
        m_size += count;
        return true;
    }
    // The vector grows by doubling, or to the needed size when doubling is not enough.
    size_t needed = static_cast<size_t>(m_size) + static_cast<size_t>(count);
    if (needed > m_memory.capacity())
        m_memory.reserve(std::max(needed, m_memory.capacity() * 2));
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_memory.insert(m_memory.end(), first, first + count);
    m_size += count;
    if (m_size > m_memoryLimit)
        return MoveToFile();
    return true;
}

bool DownloadBuffer::MoveToFile() {
    std::optional<TempFile> temp = OpenTempFile(u"dpt", FileMode::Binary);
    if (!temp)
        return false;
    m_tempPath = temp->path;
    m_file = temp->file.release();
    // Held while the buffer lives: a sweep of leftovers at another process's start takes only
    // files whose lock is free, those of a process that was killed.
    (void)::flock(::fileno(m_file), LOCK_EX | LOCK_NB);
    if (std::fwrite(m_memory.data(), 1, m_memory.size(), m_file) != m_memory.size()) {
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    std::vector<std::uint8_t>().swap(m_memory);
    return true;
}

bool DownloadBuffer::LoadFileIntoMemory() {
    std::fclose(m_file);
    m_file = nullptr;
    std::optional<std::string> content = ReadWholeFile(m_tempPath);
    if (!content)
        return false;
    m_memory.assign(content->begin(), content->end());
    m_size = static_cast<int>(m_memory.size());
    // The body lives in memory from now on; the file has served its purpose.
    ::unlink(Utf16ToUtf8(m_tempPath).c_str());
    m_tempPath.clear();
    return true;
}

int DownloadBuffer::CopyOut(void* destination, int capacity) {
    if (m_file && !LoadFileIntoMemory())
        return -1;
    if (!destination)
        return m_size;
    if (m_size == 0 || capacity < m_size)
        return -1;
    std::memcpy(destination, m_memory.data(), static_cast<size_t>(m_size));
    return m_size;
}

int DownloadBuffer::OpenForReading() {
    if (!m_file || std::fflush(m_file) != 0)
        return -1;
    // The descriptor of the exclusive create, opened again for reading: never the name,
    // which could have been replaced in between.
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(m_file));
    return ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

DWORD DownloadBuffer::WriteTo(int fd) {
    if (!m_file) {
        const std::uint8_t* next = m_memory.data();
        size_t left = static_cast<size_t>(m_size);
        while (left > 0) {
            ssize_t n = ::write(fd, next, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? ErrorFromErrno(errno) : static_cast<DWORD>(ERROR_WRITE_FAULT);
            next += n;
            left -= static_cast<size_t>(n);
        }
        return ERROR_SUCCESS;
    }
    ScopedFd source(OpenForReading());
    if (!source)
        return ErrorFromErrno(errno);
    off_t offset = 0;
    while (offset < m_size) {
        // In the kernel, page by page: the body never passes through this process's memory.
        ssize_t n = ::sendfile(fd, source.Get(), &offset, static_cast<size_t>(m_size - offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? ErrorFromErrno(errno) : kErrorHandleEof;
    }
    return ERROR_SUCCESS;
}

DWORD DownloadBuffer::MoveFileTo(int folderFd, const std::string& name, unsigned mode) {
    if (!m_file)
        return static_cast<DWORD>(ERROR_INVALID_FUNCTION);
    if (std::fflush(m_file) != 0)
        return ErrorFromErrno(errno);
    const std::string source = Utf16ToUtf8(m_tempPath);
    if (::renameat(AT_FDCWD, source.c_str(), folderFd, name.c_str()) != 0)
        return errno == EXDEV ? kErrorNotSameDevice : ErrorFromErrno(errno);
    // The file keeps the temporary file's private mode until given the one asked for; its
    // descriptor is still ours, whatever the name leads to now.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int chmodResult = ::fchmod(::fileno(m_file), static_cast<mode_t>(mode) & ~mask);
    const int chmodError = errno;
    std::fclose(m_file);
    m_file = nullptr;
    m_tempPath.clear();
    m_size = 0;
    return chmodResult == 0 ? static_cast<DWORD>(ERROR_SUCCESS) : ErrorFromErrno(chmodError);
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
