#include "tests/support/loopback_server.h"

#include <sys/socket.h>

#include "tests/support/loopback_socket.h"

namespace lumexo::test {
namespace {

thread_local std::chrono::steady_clock::time_point t_acceptedAt{};

}  // namespace

std::chrono::steady_clock::time_point LoopbackServer::AcceptedAt() {
    return t_acceptedAt;
}

LoopbackServer::LoopbackServer() {
    m_listener = ListenOnLoopback(&m_port);
}

LoopbackServer::~LoopbackServer() {
    // Derived classes call Stop() in their own destructor, before their members go; this is
    // the last resort for a server that never started.
    Stop();
    CloseSocket(m_listener);
}

void LoopbackServer::Start() {
    if (m_listener >= 0)
        m_acceptor = std::thread([this] { AcceptLoop(); });
}

void LoopbackServer::Stop() {
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    ReapFinished(true);
}

void LoopbackServer::Linger(int fd) const {
    const auto until = std::chrono::steady_clock::now() + kMaxLinger;
    char byte;
    while (!Stopping() && std::chrono::steady_clock::now() < until) {
        if (WaitReadable(fd, std::chrono::milliseconds(50)) && ::recv(fd, &byte, 1, MSG_PEEK) <= 0)
            return;  // the peer closed the connection
    }
}

void LoopbackServer::AcceptLoop() {
    while (!Stopping()) {
        ReapFinished(false);
        {
            std::lock_guard lock(m_mutex);
            if (m_connections.size() >= kMaxConnections) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
        }
        int fd = AcceptWithin(m_listener, std::chrono::milliseconds(50));
        if (fd < 0)
            continue;
        const auto acceptedAt = std::chrono::steady_clock::now();
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        connection->thread = std::thread([this, fd, raw, acceptedAt] {
            t_acceptedAt = acceptedAt;
            Serve(fd);
            CloseSocket(fd);
            raw->done = true;
        });
        std::lock_guard lock(m_mutex);
        m_connections.push_back(std::move(connection));
    }
}

void LoopbackServer::ReapFinished(bool all) {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : finished)
        connection->thread.join();
}

}  // namespace lumexo::test
