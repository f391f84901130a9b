#pragma once
// Small blocking socket helpers for the loopback test servers: every wait is bounded.

#include <chrono>
#include <optional>
#include <string>

namespace lumexo::test {

// A listening TCP socket on 127.0.0.1 with a kernel-chosen port; -1 on failure.
int ListenOnLoopback(int* port);

// Accepts one connection, waiting at most `timeout`; -1 when none came.
int AcceptWithin(int listener, std::chrono::milliseconds timeout);

// Connects to 127.0.0.1:port; -1 on failure.
int ConnectToLoopback(int port);

// Reads until the blank line that ends an HTTP head (or `limit` bytes), within `timeout`.
// Nothing on timeout, error or a closed peer. Bytes after the head are left in `rest`.
std::optional<std::string> ReadHttpHead(int fd,
                                        std::chrono::milliseconds timeout,
                                        std::string* rest,
                                        std::size_t limit = 64 * 1024);

// Writes everything; false when the peer went away.
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, const std::string& text) {
    return WriteAll(fd, text.data(), text.size());
}

// Waits until the fd is readable, at most `timeout`.
bool WaitReadable(int fd, std::chrono::milliseconds timeout);

void CloseSocket(int fd);

}  // namespace lumexo::test
