#pragma once
// Owns a POSIX file descriptor and closes it.

#include <unistd.h>
#include <utility>

namespace lumexo {

class ScopedFd {
  public:
    ScopedFd() = default;
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    ScopedFd(ScopedFd&& other) noexcept : m_fd(other.Release()) {}
    ScopedFd& operator=(ScopedFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~ScopedFd() { Reset(); }

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    explicit operator bool() const { return IsValid(); }

    int Release() { return std::exchange(m_fd, -1); }
    // A close error is not actionable for the descriptors kept here (nothing buffered in
    // user space), so it is not reported.
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

  private:
    int m_fd = -1;
};

}  // namespace lumexo
