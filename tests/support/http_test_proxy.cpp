#include "tests/support/http_test_proxy.h"

#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "tests/support/loopback_socket.h"

namespace lumexo::test {
namespace {

// When the first bytes of the client's request reached the socket, by the kernel's receive
// stamp, on the steady clock; the accept time when there is no stamp. The handler's own delays
// (the acceptor's wake-up, its thread's start) then do not shorten the span a client times.
std::chrono::steady_clock::time_point RequestArrival(
    int fd,
    std::chrono::steady_clock::time_point accepted) {
    // The listening socket asked for the stamps (ListenOnLoopback); asked again for a
    // connection that came before, which is stamped from now on.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        !WaitReadable(fd, std::chrono::seconds(10)))
        return accepted;
    char byte;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(fd, &message, MSG_PEEK) <= 0)
        return accepted;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        // The stamp is wall-clock time: carried over to the steady clock by their offset now.
        const auto wallNow = std::chrono::system_clock::now();
        const auto steadyNow = std::chrono::steady_clock::now();
        const auto wallStamp = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        const auto arrival = steadyNow - (wallNow - wallStamp);
        return arrival < accepted ? arrival : accepted;
    }
    return accepted;
}

}  // namespace

HttpTestProxy::HttpTestProxy() {
    Start();
}

HttpTestProxy::~HttpTestProxy() {
    Stop();
}

int HttpTestProxy::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

std::vector<RecordedRequest> HttpTestProxy::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpTestProxy::Serve(int fd) {
    const auto requestArrived = RequestArrival(fd, AcceptedAt());
    std::string rest;
    std::optional<std::string> head = ReadHttpHead(fd, std::chrono::seconds(10), &rest);
    RecordedRequest request;
    if (!head || !ParseRequestHead(*head, request))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    if (neverAnswer) {
        Linger(fd);
        return;
    }
    // Only "http://127.0.0.1:<port>/path" or "http://localhost:<port>/path" is forwarded.
    int upstreamPort = 0;
    std::string path = "/";
    for (const char* prefix : {"http://127.0.0.1:", "http://localhost:"}) {
        std::string_view target = request.target;
        if (target.starts_with(prefix)) {
            target.remove_prefix(std::string_view(prefix).size());
            std::size_t slash = target.find('/');
            upstreamPort = std::atoi(std::string(target.substr(0, slash)).c_str());
            if (slash != std::string_view::npos)
                path = std::string(target.substr(slash));
        }
    }
    int upstream = upstreamPort > 0 ? ConnectToLoopback(upstreamPort) : -1;
    if (upstream < 0) {
        WriteAll(fd, "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    std::string forward = request.method + " " + path + " " + request.version + "\r\n";
    for (const auto& [name, value] : request.headers) {
        if (name != "Proxy-Connection")
            forward += name + ": " + value + "\r\n";
    }
    forward += "\r\n" + rest;
    if (!WriteAll(upstream, forward)) {
        CloseSocket(upstream);
        return;
    }

    std::string responseRest;
    std::optional<std::string> responseHead =
        ReadHttpHead(upstream, std::chrono::seconds(30), &responseRest);
    if (!responseHead) {
        CloseSocket(upstream);
        return;
    }
    auto stopping = [this] { return Stopping(); };
    if (!WriteAll(fd, *responseHead) || stallAfterHeaders) {
        if (stallAfterHeaders)
            Linger(fd);
        CloseSocket(upstream);
        return;
    }
    std::size_t offset = 0;
    std::string chunk = std::move(responseRest);
    // One pacer for the whole body, so the rate holds however the upstream splits it.
    BodyPacer pacer(bytesPerSecond);
    auto lastByteAt = std::chrono::steady_clock::now();
    bool whole = false;
    while (true) {
        if (alterBody)
            HttpTestServer::AlterBody(chunk, offset);
        offset += chunk.size();
        if (!chunk.empty()) {
            if (!pacer.Send(fd, chunk, stopping))
                break;
            lastByteAt = std::chrono::steady_clock::now();
        }
        if (Stopping() || !WaitReadable(upstream, std::chrono::seconds(30)))
            break;
        char buffer[16384];
        ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
        whole = n == 0;  // the upstream ended the body
        if (n <= 0)
            break;
        chunk.assign(buffer, static_cast<std::size_t>(n));
    }
    CloseSocket(upstream);
    if (whole) {
        {
            std::lock_guard lock(m_mutex);
            m_relays.push_back({static_cast<long long>(offset), lastByteAt - requestArrived});
        }
        m_relayed.notify_all();
    }
}

bool HttpTestProxy::WaitForRelays(std::size_t count, std::chrono::milliseconds within) const {
    std::unique_lock lock(m_mutex);
    return m_relayed.wait_for(lock, within, [&] { return m_relays.size() >= count; });
}

std::vector<HttpTestProxy::Relay> HttpTestProxy::Relays() const {
    std::lock_guard lock(m_mutex);
    return m_relays;
}

}  // namespace lumexo::test
