#include "tests/support/http_test_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/base/text.h"
#include "tests/support/loopback_socket.h"

namespace lumexo::test {
namespace {

// Header names and values without the blanks around them and a CRLF's return.
std::string TrimHeader(std::string_view text) {
    return std::string(Trim(text, " \t\r"));
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreAsciiCase(key, name))
            return value;
    }
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
        return EqualsIgnoreAsciiCase(header.first, name);
    });
}

bool ParseRequestHead(const std::string& head, RecordedRequest& request) {
    std::size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    std::size_t first = line.find(' ');
    std::size_t second = line.rfind(' ');
    if (first == std::string::npos || second == first)
        return false;
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    request.version = line.substr(second + 1);
    std::size_t start = lineEnd + 2;
    while (start < head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string::npos || end == start)
            break;
        std::string header = head.substr(start, end - start);
        std::size_t colon = header.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(TrimHeader(header.substr(0, colon)),
                                         TrimHeader(header.substr(colon + 1)));
        start = end + 2;
    }
    return true;
}

std::string HttpTestServer::PatternBody(std::size_t size) {
    return PatternSlice(0, size);
}

std::string HttpTestServer::PatternSlice(std::size_t offset, std::size_t size) {
    std::string slice(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = offset + i;
        slice[i] = static_cast<char>('a' + (at * 7 + at / 26) % 26);
    }
    return slice;
}

void HttpTestServer::AlterBody(std::string& body, std::size_t offset) {
    for (std::size_t i = 0; i < body.size(); ++i) {
        if ((offset + i) % 1000 == 0)
            body[i] = body[i] == 'X' ? 'Y' : 'X';
    }
}

bool BodyPacer::Send(int fd, std::string_view data, const std::function<bool()>& stopping) {
    if (m_rate <= 0)
        return WriteAll(fd, data.data(), data.size());
    if (!m_started) {
        m_started = true;
        m_start = std::chrono::steady_clock::now();
    }
    const std::size_t slice = std::max<std::size_t>(1, static_cast<std::size_t>(m_rate) / 50);
    for (std::size_t done = 0; done < data.size();) {
        if (stopping())
            return false;
        const std::size_t n = std::min(slice, data.size() - done);
        m_sent += static_cast<long long>(n);
        std::this_thread::sleep_until(m_start +
                                      std::chrono::microseconds(m_sent * 1'000'000 / m_rate));
        if (!WriteAll(fd, data.data() + done, n))
            return false;
        done += n;
    }
    return true;
}

bool SendThrottled(int fd,
                   const std::string& data,
                   int bytesPerSecond,
                   const std::function<bool()>& stopping) {
    BodyPacer pacer(bytesPerSecond);
    return pacer.Send(fd, data, stopping);
}

HttpTestServer::HttpTestServer() {
    Start();
}

HttpTestServer::~HttpTestServer() {
    Stop();
}

std::string HttpTestServer::Url(std::string_view path) const {
    return "http://" + HostText() + std::string(path);
}

std::string HttpTestServer::HostText() const {
    return "127.0.0.1:" + std::to_string(port());
}

void HttpTestServer::Route(const std::string& path, HttpTestResponse response) {
    std::shared_ptr<const std::string> generated;
    if (response.generatedBodySize >= 0)
        generated = std::make_shared<const std::string>(
            PatternBody(static_cast<std::size_t>(response.generatedBodySize)));
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(response);
    m_generated[path] = std::move(generated);
}

int HttpTestServer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpTestServer::Serve(int fd) {
    std::string rest;
    std::optional<std::string> head = ReadHttpHead(fd, std::chrono::seconds(10), &rest);
    RecordedRequest request;
    if (!head || !ParseRequestHead(*head, request))
        return;
    // A request body, when announced, is read within the same bound.
    std::size_t bodyLength =
        static_cast<std::size_t>(std::atoll(request.Header("Content-Length").c_str()));
    while (rest.size() < bodyLength && WaitReadable(fd, std::chrono::seconds(10))) {
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        rest.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = rest.substr(0, bodyLength);

    std::string path = request.target;
    if (std::size_t scheme = path.find("://"); scheme != std::string::npos) {
        std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    path = path.substr(0, path.find('?'));

    HttpTestResponse response;
    std::shared_ptr<const std::string> generated;
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        if (auto it = m_routes.find(path); it != m_routes.end()) {
            response = it->second;
            generated = m_generated[path];
            found = true;
        }
    }
    if (!found) {
        response.status = 404;
        response.reason = "Not Found";
        response.body = "<html><body>not found</body></html>";
    }
    if (response.neverAnswer) {
        Linger(fd);
        return;
    }
    // A generated body is sent from the one made when routed, unless this answer alters it.
    if (!generated)
        generated = std::make_shared<const std::string>(std::move(response.body));
    if (response.alterBody) {
        std::string altered = *generated;
        AlterBody(altered, 0);
        generated = std::make_shared<const std::string>(std::move(altered));
    }
    const std::string& body = *generated;
    if (!response.redirectTo.empty() && (response.status < 300 || response.status > 399)) {
        response.status = 302;
        response.reason = "Found";
    }
    std::string out =
        "HTTP/1.0 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    out += "Connection: close\r\n";
    if (!response.redirectTo.empty())
        out += "Location: " + response.redirectTo + "\r\n";
    for (const std::string& cookie : response.setCookies)
        out += "Set-Cookie: " + cookie + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.sendContentLength)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    if (!WriteAll(fd, out))
        return;
    if (response.stallAfterHeaders) {
        Linger(fd);
        return;
    }
    if (request.method != "HEAD")
        SendThrottled(fd, body, response.bytesPerSecond, [this] { return Stopping(); });
}

}  // namespace lumexo::test
