#pragma once
// A session of the asynchronous HTTP client (the handle of InternetOpen): its proxy choice,
// its status callback and the I/O thread that drives every transfer of the session on one
// libcurl multi handle. The thread is started with the session and joined when the session
// handle is closed.

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/internet_handle_table.h"
#include "platform/inet/proxy_choice.h"

namespace lumexo::inet {

class InetDatabase;
class Request;
class UrlCache;

using StatusCallback = std::function<
    void(HINTERNET handle, DWORD_PTR context, DWORD status, const void* info, DWORD infoLength)>;

class Session final : public InternetObject, public std::enable_shared_from_this<Session> {
  public:
    enum class ProxyMode { kPreconfigured, kDirect, kNamed };

    // Null when libcurl cannot be set up.
    static std::shared_ptr<Session> Create(std::u16string agent,
                                           ProxyMode mode,
                                           ProxyConfig named,
                                           DWORD_PTR context);
    ~Session() override;

    // Starts the I/O thread; false when it cannot.
    bool Start();

    void SetCallback(StatusCallback callback);
    const std::u16string& agent() const { return m_agent; }
    std::optional<std::u16string> ProxyFor(std::u16string_view scheme, std::u16string_view host);

    DWORD receiveTimeoutMs() const { return m_receiveTimeoutMs.load(); }
    void SetReceiveTimeout(DWORD ms) { m_receiveTimeoutMs = ms; }

    // The I/O thread looks at its requests at least this often, woken or not.
    static constexpr long kLongestWaitMs = 100;

    // Requests from the caller's side; the I/O thread acts on them at once. A stop that is not
    // `urgent` (the transfer has ended, only the request is let go) waits for the thread's next
    // round instead of waking it.
    void StartTransfer(std::shared_ptr<Request> request);
    void StopTransfer(std::shared_ptr<Request> request, bool urgent = true);
    void Wake();

    // Transfer handles for the I/O thread: a handle let go is kept (up to kIdleTransfers) and
    // handed out again, reset to its defaults, instead of making and freeing one per request,
    // which cost a small request a tenth of its work. Null when none can be made. Few are
    // kept: each may hold its receive buffer (half a megabyte) while idle.
    static constexpr std::size_t kIdleTransfers = 4;
    CURL* TakeTransfer();
    void ReturnTransfer(CURL* easy);

    // The URL cache of the current profile, kept while the profile's store stays the same (a
    // new cache object per request cost allocations and look-ups for nothing); its folder's
    // leftovers are swept on the process's first use of it. Null when the store cannot be
    // opened. I/O thread only.
    std::shared_ptr<UrlCache> ProfileCache();

    // Whether the calling thread is this session's I/O thread.
    bool OnIoThread() const { return std::this_thread::get_id() == m_threadId; }

    void OnClose() override;

  private:
    Session(std::u16string agent,
            ProxyMode mode,
            ProxyConfig named,
            DWORD_PTR context,
            CURLM* multi);
    void Run();
    void Deliver(std::vector<struct Completion>& completions);

    const std::u16string m_agent;
    const ProxyMode m_mode;
    CURLM* const m_multi;
    int m_settingsObserver = 0;
    std::atomic<DWORD> m_receiveTimeoutMs{30000};

    std::mutex m_mutex;
    // The shared settings version m_proxy was read at (preconfigured sessions).
    std::string m_settingsVersion;
    ProxyConfig m_proxy;
    // Shared with Deliver, which takes a reference per completion instead of a copy.
    std::shared_ptr<const StatusCallback> m_callback;
    bool m_stop = false;
    std::vector<std::shared_ptr<Request>> m_toStart;
    std::vector<std::shared_ptr<Request>> m_toStop;

    // I/O thread only.
    std::vector<std::shared_ptr<Request>> m_active;
    std::vector<CURL*> m_idleTransfers;
    std::shared_ptr<InetDatabase> m_cacheStore;  // the store m_cache was made on
    std::shared_ptr<UrlCache> m_cache;

    std::thread m_thread;
    std::thread::id m_threadId;
};

}  // namespace lumexo::inet
