#pragma once
// An HTTP proxy on 127.0.0.1 for tests and benchmarks: takes "GET http://127.0.0.1:<port>/..."
// requests, forwards them to that loopback port and relays the answer. It refuses other hosts
// (502). Knobs: throttle the relay of the body to an exact rate (BodyPacer), stall after the
// response head, accept and never answer, alter the body; requests are counted and recorded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/loopback_server.h"

namespace lumexo::test {

class HttpTestProxy final : public LoopbackServer {
  public:
    HttpTestProxy();
    ~HttpTestProxy() override;

    std::string HostText() const { return "127.0.0.1:" + std::to_string(port()); }

    std::atomic<int> bytesPerSecond{0};
    std::atomic<bool> stallAfterHeaders{false};
    std::atomic<bool> neverAnswer{false};
    std::atomic<bool> alterBody{false};

    int RequestCount() const;
    std::vector<RecordedRequest> Requests() const;

    // A body relayed whole: its bytes, and the time from the client's request reaching the
    // proxy (its connection's acceptance, when that came first) to handing it the last byte.
    // That is the span a client meter sees from sending its request to receiving the end,
    // upstream and pacing included, so bytes over it is the rate such a meter would report (a
    // paced relay's own rate leaves out the time before its first byte).
    struct Relay {
        long long bodyBytes = 0;
        std::chrono::steady_clock::duration elapsed{};
    };
    std::vector<Relay> Relays() const;
    // Waits until `count` relays are recorded or `within` passed (a relay is recorded just
    // after its client got the last byte); whether they are.
    bool WaitForRelays(std::size_t count, std::chrono::milliseconds within) const;

  protected:
    void Serve(int fd) override;

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_relayed;
    std::vector<RecordedRequest> m_requests;
    std::vector<Relay> m_relays;
};

}  // namespace lumexo::test
