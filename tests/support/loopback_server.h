#pragma once
// The accept loop shared by the loopback HTTP server and proxy: one acceptor thread and one
// thread per connection (at most kMaxConnections at once), all joined by Stop() or the
// destructor. Every wait is bounded: accepting polls the stop flag every 50 ms, and handlers
// use Stopping()/Linger() to end within their own bounds.

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace lumexo::test {

class LoopbackServer {
  public:
    static constexpr int kMaxConnections = 256;
    // The longest any handler keeps a connection open without progress.
    static constexpr std::chrono::seconds kMaxLinger{30};

    LoopbackServer();
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    bool ok() const { return m_listener >= 0; }

    // Stops accepting, wakes lingering handlers and joins every thread. Idempotent.
    void Stop();

  protected:
    // Must be called by the derived constructor once it is ready to serve.
    void Start();
    // Serves one accepted connection; the caller closes the socket afterwards.
    virtual void Serve(int fd) = 0;

    bool Stopping() const { return m_stopping.load(); }
    // When the connection the calling handler serves was accepted (for handlers that time
    // what they serve from the moment the peer connected).
    static std::chrono::steady_clock::time_point AcceptedAt();
    // Keeps a connection open doing nothing until the peer closes it, the server stops or
    // kMaxLinger passes.
    void Linger(int fd) const;

  private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void ReapFinished(bool all);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::list<std::unique_ptr<Connection>> m_connections;
};

}  // namespace lumexo::test
