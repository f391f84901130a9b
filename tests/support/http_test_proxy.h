#pragma once
// An HTTP proxy on 127.0.0.1 for tests and benchmarks: takes "GET http://127.0.0.1:<port>/..."
// requests, forwards them to that loopback port and relays the answer. It refuses other hosts
// (502). Knobs: throttle the relay of the body to an exact rate (BodyPacer), stall after the
// response head, accept and never answer, alter the body; requests are counted and recorded.

#include <atomic>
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

  protected:
    void Serve(int fd) override;

  private:
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace lumexo::test
