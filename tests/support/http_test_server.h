#pragma once
// An HTTP/1.x server on 127.0.0.1 for tests and benchmarks. Every response closes its
// connection. Knobs per path: status, headers, a body given or generated to a size, a
// throttled rate, a stall after the headers, no answer at all, an altered body, a redirect and
// cookies; requests are counted and recorded.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/loopback_server.h"

namespace lumexo::test {

struct HttpTestResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    long long generatedBodySize = -1;  // >= 0: a PatternBody of this size instead of `body`
    bool sendContentLength = true;
    int bytesPerSecond = 0;                 // 0: as fast as possible
    bool stallAfterHeaders = false;         // send the head, then nothing
    bool neverAnswer = false;               // read the request, answer nothing
    bool alterBody = false;                 // change one byte in every 1000 of the body
    std::string redirectTo{};               // a Location; the status becomes 302 unless it is 3xx
    std::vector<std::string> setCookies{};  // one Set-Cookie header each
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: a path, or an absolute URL to a proxy
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (any case), or "" when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

// Parses a request head; false when the request line is malformed.
bool ParseRequestHead(const std::string& head, RecordedRequest& request);

class HttpTestServer final : public LoopbackServer {
  public:
    HttpTestServer();
    ~HttpTestServer() override;

    // "http://127.0.0.1:<port>" + path.
    std::string Url(std::string_view path) const;
    // "127.0.0.1:<port>", the host text a connection is opened with.
    std::string HostText() const;

    // The response for a path (the query is ignored when matching). Other paths get 404.
    void Route(const std::string& path, HttpTestResponse response);

    int RequestCount() const;
    std::vector<RecordedRequest> Requests() const;

    // Deterministic body bytes: byte i is 'a' + (i * 7 + i / 26) % 26.
    static std::string PatternBody(std::size_t size);
    // The bytes of a PatternBody from `offset` on, without making the whole body.
    static std::string PatternSlice(std::size_t offset, std::size_t size);
    // The alteration applied by `alterBody` (and by the proxy's).
    static void AlterBody(std::string& body, std::size_t offset);

  protected:
    void Serve(int fd) override;

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, HttpTestResponse> m_routes;
    // The bodies of routes with a generated body, made once when routed: a request is answered
    // at once, not after its body was made (megabytes would delay the first byte).
    std::map<std::string, std::shared_ptr<const std::string>> m_generated;
    std::vector<RecordedRequest> m_requests;
};

// Paces one body at a known rate over any number of sends: the bytes up to offset k leave no
// earlier than k / rate after the first send began, in slices of a fiftieth of a second's
// worth, so a body of n bytes takes n / rate however it is split. A rate of 0 sends at once.
class BodyPacer {
  public:
    explicit BodyPacer(int bytesPerSecond) : m_rate(bytesPerSecond) {}
    // False when the peer went away or `stopping` answered true.
    bool Send(int fd, std::string_view data, const std::function<bool()>& stopping);

  private:
    int m_rate;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_start{};
    long long m_sent = 0;
};

// Sends `data` at most `bytesPerSecond` (0: at once) with a BodyPacer of its own; false when
// the peer went away or the server is stopping.
bool SendThrottled(int fd,
                   const std::string& data,
                   int bytesPerSecond,
                   const std::function<bool()>& stopping);

}  // namespace lumexo::test
