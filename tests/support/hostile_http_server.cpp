#include "tests/support/hostile_http_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "tests/support/http_test_server.h"
#include "tests/support/loopback_socket.h"

namespace lumexo::test {
namespace {

std::string Head(long long contentLength, const std::string& extra = {}) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(contentLength) + "\r\n" + extra + "\r\n";
}

// Byte `offset` on of the pattern body, `size` of them, made piece by piece so that a huge body
// needs no huge buffer.
std::string PatternSlice(std::size_t offset, std::size_t size) {
    std::string slice(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t at = offset + i;
        slice[i] = static_cast<char>('a' + (at * 7 + at / 26) % 26);
    }
    return slice;
}

// Closes with a reset instead of an orderly end: no lingering, unsent data dropped.
void Reset(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

// The request target as an absolute URL: a proxy gets one already, a server only the path.
std::string AbsoluteTarget(const RecordedRequest& request, const std::string& hostText) {
    if (request.target.find("://") != std::string::npos)
        return request.target;
    return "http://" + hostText + request.target;
}

template <typename LingerFn>
void Answer(int fd,
            Hostility hostility,
            const RecordedRequest& request,
            const std::string& hostText,
            const std::function<bool()>& stopping,
            const LingerFn& lingering) {
    const std::string body = HttpTestServer::PatternBody(kHostileBodySize);
    switch (hostility) {
        case Hostility::kStallAfterHeaders:
            if (WriteAll(fd, Head(kHostileBodySize)))
                lingering(fd);
            return;
        case Hostility::kNeverAnswer:
            lingering(fd);
            return;
        case Hostility::kSlowDrip: {
            if (!WriteAll(fd, Head(kHostileBodySize)))
                return;
            // Bounded like every linger: the drip ends with the server or after kMaxLinger.
            const auto until = std::chrono::steady_clock::now() + LoopbackServer::kMaxLinger;
            for (std::size_t i = 0;
                 i < body.size() && !stopping() && std::chrono::steady_clock::now() < until; ++i) {
                if (!WriteAll(fd, body.data() + i, 1))
                    return;
                for (int tick = 0; tick < 20 && !stopping(); ++tick)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return;
        }
        case Hostility::kHugeBody: {
            if (!WriteAll(fd, Head(kHugeBodySize)))
                return;
            constexpr std::size_t kPiece = 256 * 1024;
            for (long long sent = 0; sent < kHugeBodySize && !stopping(); sent += kPiece) {
                std::size_t n =
                    static_cast<std::size_t>(std::min<long long>(kPiece, kHugeBodySize - sent));
                if (!WriteAll(fd, PatternSlice(static_cast<std::size_t>(sent), n)))
                    return;
            }
            return;
        }
        case Hostility::kAlteredLastByte: {
            std::string altered = body;
            altered.back() = altered.back() == 'X' ? 'Y' : 'X';
            (void)WriteAll(fd, Head(kHostileBodySize) + altered);
            return;
        }
        case Hostility::kRedirectLoop: {
            const std::string self = AbsoluteTarget(request, hostText);
            (void)WriteAll(fd, "HTTP/1.1 302 Found\r\nConnection: close\r\nLocation: " + self +
                                   "\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        case Hostility::kResetMidBody:
            if (WriteAll(fd, Head(kHostileBodySize) + body.substr(0, body.size() / 2))) {
                // Let the half arrive before the reset throws away what is still queued.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                Reset(fd);
            }
            return;
        case Hostility::kContentLengthShort:
            (void)WriteAll(fd, Head(kHostileBodySize / 2) + body);
            return;
        case Hostility::kContentLengthLong:
            (void)WriteAll(fd, Head(kHostileBodySize * 2) + body);
            return;
        case Hostility::kGarbageStatusLine:
            (void)WriteAll(fd, "\x01\x02garbage \xff\xfe no status here\r\n\r\n" + body);
            return;
    }
}

std::optional<RecordedRequest> ReadRequest(int fd) {
    std::string rest;
    std::optional<std::string> head = ReadHttpHead(fd, std::chrono::seconds(10), &rest);
    RecordedRequest request;
    if (!head || !ParseRequestHead(*head, request))
        return std::nullopt;
    return request;
}

}  // namespace

const std::vector<HostilityName>& AllHostilities() {
    static const std::vector<HostilityName> kAll{
        {Hostility::kStallAfterHeaders, "stall-after-headers"},
        {Hostility::kNeverAnswer, "never-answer"},
        {Hostility::kSlowDrip, "slow-drip"},
        {Hostility::kHugeBody, "huge-body"},
        {Hostility::kAlteredLastByte, "altered-last-byte"},
        {Hostility::kRedirectLoop, "redirect-loop"},
        {Hostility::kResetMidBody, "reset-mid-body"},
        {Hostility::kContentLengthShort, "content-length-short"},
        {Hostility::kContentLengthLong, "content-length-long"},
        {Hostility::kGarbageStatusLine, "garbage-status-line"},
    };
    return kAll;
}

std::string_view NameOf(Hostility hostility) {
    for (const HostilityName& entry : AllHostilities())
        if (entry.hostility == hostility)
            return entry.name;
    return "unknown";
}

HostileHttpServer::HostileHttpServer() {
    Start();
}

HostileHttpServer::~HostileHttpServer() {
    Stop();
}

std::string HostileHttpServer::Url(Hostility hostility) const {
    return "http://" + HostText() + "/" + std::string(NameOf(hostility));
}

void HostileHttpServer::Serve(int fd) {
    std::optional<RecordedRequest> request = ReadRequest(fd);
    if (!request)
        return;
    ++m_requests;
    std::string path = request->target.substr(0, request->target.find('?'));
    for (const HostilityName& entry : AllHostilities()) {
        if (path == "/" + std::string(entry.name)) {
            Answer(
                fd, entry.hostility, *request, HostText(), [this] { return Stopping(); },
                [this](int socket) { Linger(socket); });
            return;
        }
    }
    (void)WriteAll(fd, "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

HostileHttpProxy::HostileHttpProxy(Hostility hostility) : m_hostility(hostility) {
    Start();
}

HostileHttpProxy::~HostileHttpProxy() {
    Stop();
}

void HostileHttpProxy::Serve(int fd) {
    std::optional<RecordedRequest> request = ReadRequest(fd);
    if (!request)
        return;
    ++m_requests;
    Answer(
        fd, m_hostility, *request, HostText(), [this] { return Stopping(); },
        [this](int socket) { Linger(socket); });
}

}  // namespace lumexo::test
