#pragma once
// Hostile peers on 127.0.0.1: a server and a proxy that answer every request in one of the
// ways a broken or malicious peer does. Each behaviour promises a body of kHostileBodySize
// bytes of HttpTestServer::PatternBody (except the huge one), so a client that checks what it
// received byte for byte can tell that it was cheated.
//
// Every wait of theirs is bounded (LoopbackServer::kMaxLinger) and ends when the server stops.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_server.h"

namespace lumexo::test {

enum class Hostility {
    kStallAfterHeaders,   // the head, then nothing
    kNeverAnswer,         // reads the request, answers nothing
    kSlowDrip,            // one byte per second
    kHugeBody,            // 200 MB, at full speed
    kAlteredLastByte,     // the promised body with its last byte changed
    kRedirectLoop,        // 302 to the very same URL, for ever
    kResetMidBody,        // half the body, then a connection reset
    kContentLengthShort,  // announces fewer bytes than it sends
    kContentLengthLong,   // announces more bytes than it sends, then closes
    kGarbageStatusLine,   // an answer that is no HTTP at all
};

inline constexpr std::size_t kHostileBodySize = 64 * 1024;
inline constexpr long long kHugeBodySize = 200LL * 1024 * 1024;

// Every behaviour, with a name for test messages and URLs ("/stall-after-headers", ...).
struct HostilityName {
    Hostility hostility;
    const char* name;
};
const std::vector<HostilityName>& AllHostilities();
std::string_view NameOf(Hostility hostility);

// A server whose path "/<name>" behaves as named (the query is ignored); other paths 404.
class HostileHttpServer final : public LoopbackServer {
  public:
    HostileHttpServer();
    ~HostileHttpServer() override;

    std::string HostText() const { return "127.0.0.1:" + std::to_string(port()); }
    std::string Url(Hostility hostility) const;

    int RequestCount() const { return m_requests.load(); }

  protected:
    void Serve(int fd) override;

  private:
    std::atomic<int> m_requests{0};
};

// A proxy that answers every request itself, the way `hostility` says, without forwarding.
class HostileHttpProxy final : public LoopbackServer {
  public:
    explicit HostileHttpProxy(Hostility hostility);
    ~HostileHttpProxy() override;

    std::string HostText() const { return "127.0.0.1:" + std::to_string(port()); }
    int RequestCount() const { return m_requests.load(); }

  protected:
    void Serve(int fd) override;

  private:
    const Hostility m_hostility;
    std::atomic<int> m_requests{0};
};

}  // namespace lumexo::test
