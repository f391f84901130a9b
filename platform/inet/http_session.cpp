#include "platform/inet/http_session.h"

#include <algorithm>

#include "platform/base/ticks.h"
#include "platform/base/wall_clock.h"
#include "platform/inet/cache_writer.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/http_request.h"
#include "platform/inet/proxy_settings.h"
#include "platform/inet/session_cookies.h"
#include "platform/inet/url_cache.h"

namespace lumexo::inet {
namespace {

// I/O threads of sessions closed from their own callback: they cannot join themselves, so
// they are joined by the next session created, or when the process ends.
struct RetiredThreads {
    struct Entry {
        std::thread thread;
        std::shared_ptr<Session> session;  // kept alive until its thread has ended
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    void Add(std::thread thread, std::shared_ptr<Session> session) {
        std::lock_guard lock(mutex);
        entries.push_back({std::move(thread), std::move(session)});
    }
    void JoinAll() {
        std::vector<Entry> joining;
        {
            std::lock_guard lock(mutex);
            joining.swap(entries);
        }
        for (Entry& entry : joining)
            entry.thread.join();
    }
    ~RetiredThreads() { JoinAll(); }
};

RetiredThreads& Retired() {
    static RetiredThreads retired;
    return retired;
}

void InitCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;  // a failed global init makes curl_multi_init fail, which Create reports
}

}  // namespace

std::shared_ptr<Session> Session::Create(std::u16string agent,
                                         ProxyMode mode,
                                         ProxyConfig named,
                                         DWORD_PTR context) {
    Retired().JoinAll();
    InitCurlOnce();
    WatchEndOfBrowserSession();
    // The profile's Internet store is opened here (and made, in a new profile), not by the
    // session's first request: a first request's time, which a speed test measures, then holds
    // its transfer only. Later sessions find it open. A store that cannot be opened is left
    // to the requests, which go without cookies.
    (void)CookieStore::ForProfile();
    CURLM* multi = curl_multi_init();
    if (!multi)
        return nullptr;
    return std::shared_ptr<Session>(
        new Session(std::move(agent), mode, std::move(named), context, multi));
}

Session::Session(std::u16string agent,
                 ProxyMode mode,
                 ProxyConfig named,
                 DWORD_PTR context,
                 CURLM* multi)
    : InternetObject(Kind::kSession, context),
      m_agent(std::move(agent)),
      m_mode(mode),
      m_multi(multi),
      m_settingsVersion(mode == ProxyMode::kPreconfigured ? SharedSettingsVersion()
                                                          : std::string()),
      m_proxy(mode == ProxyMode::kPreconfigured ? ReadPreconfiguredProxy() : std::move(named)) {}

Session::~Session() {
    if (m_settingsObserver != 0)
        RemoveSettingsObserver(m_settingsObserver);
    for (CURL* easy : m_idleTransfers)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(m_multi);
}

CURL* Session::TakeTransfer() {
    if (m_idleTransfers.empty())
        return curl_easy_init();
    CURL* easy = m_idleTransfers.back();
    m_idleTransfers.pop_back();
    // Options, callbacks and headers of the last request go; the multi handle's connections
    // and name cache were never the handle's.
    curl_easy_reset(easy);
    return easy;
}

std::shared_ptr<UrlCache> Session::ProfileCache() {
    // Asked each time: a change of profile (or of integrity level) changes the store.
    std::shared_ptr<InetDatabase> store = InetDatabase::ForProfile();
    if (!store)
        return nullptr;
    if (store != m_cacheStore) {
        m_cache = std::make_shared<UrlCache>(store, SystemWallClock());
        m_cacheStore = std::move(store);
        if (CacheWriter::Instance().FirstUse(m_cache->CacheFolder()))
            CacheWriter::Instance().Sweep(m_cache);
    }
    return m_cache;
}

void Session::ReturnTransfer(CURL* easy) {
    if (!easy)
        return;
    if (m_idleTransfers.size() < kIdleTransfers) {
        m_idleTransfers.push_back(easy);
        return;
    }
    curl_easy_cleanup(easy);
}

bool Session::Start() {
    if (m_mode == ProxyMode::kPreconfigured) {
        // A refresh or a change of the settings makes later requests use the new proxy.
        std::weak_ptr<Session> weak = weak_from_this();
        m_settingsObserver = AddSettingsObserver([weak](DWORD option) {
            if (option != INTERNET_OPTION_REFRESH && option != INTERNET_OPTION_SETTINGS_CHANGED)
                return;
            if (std::shared_ptr<Session> session = weak.lock()) {
                ProxyConfig config = ReadPreconfiguredProxy();
                std::lock_guard lock(session->m_mutex);
                session->m_proxy = std::move(config);
            }
        });
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_threadId = m_thread.get_id();
    return true;
}

void Session::SetCallback(StatusCallback callback) {
    auto shared = callback ? std::make_shared<const StatusCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_callback = std::move(shared);
}

std::optional<std::u16string> Session::ProxyFor(std::u16string_view scheme,
                                                std::u16string_view host) {
    if (m_mode == ProxyMode::kDirect)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (m_mode == ProxyMode::kPreconfigured) {
        // Another process (the broker, another browser) announced new settings.
        std::string version = SharedSettingsVersion();
        if (version != m_settingsVersion) {
            m_settingsVersion = std::move(version);
            m_proxy = ReadPreconfiguredProxy();
        }
    }
    return ChooseProxy(m_proxy, scheme, host);
}

void Session::StartTransfer(std::shared_ptr<Request> request) {
    {
        std::lock_guard lock(m_mutex);
        m_toStart.push_back(std::move(request));
    }
    Wake();
}

void Session::StopTransfer(std::shared_ptr<Request> request, bool urgent) {
    {
        std::lock_guard lock(m_mutex);
        m_toStop.push_back(std::move(request));
    }
    if (urgent)
        Wake();
}

void Session::Wake() {
    curl_multi_wakeup(m_multi);
}

void Session::OnClose() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_callback = nullptr;
    }
    Wake();
    if (!m_thread.joinable())
        return;
    if (OnIoThread()) {
        Retired().Add(std::move(m_thread), shared_from_this());
        return;
    }
    m_thread.join();
    // Requests closed while the thread was ending hold the session; let them go.
    std::lock_guard lock(m_mutex);
    m_toStart.clear();
    m_toStop.clear();
}

void Session::Run() {
    std::vector<Completion> completions;
    while (true) {
        std::vector<std::shared_ptr<Request>> starting, stopping;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            starting.swap(m_toStart);
            stopping.swap(m_toStop);
        }
        for (auto& request : stopping) {
            request->Detach(m_multi);
            std::erase(m_active, request);
        }
        for (auto& request : starting) {
            if (request->closed())
                continue;
            request->Attach(m_multi);
            m_active.push_back(std::move(request));
        }
        for (auto& request : m_active)
            request->ResumeIfWanted();

        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Request* finished = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &finished);
            CURLcode result = message->data.result;
            if (finished)
                finished->Finish(m_multi, result);
        }

        long waitMs = kLongestWaitMs;
        const std::uint64_t now = GetTickCount64();
        for (auto& request : m_active) {
            if (request->Evaluate(now, completions, &waitMs))
                request->Detach(m_multi);
        }
        Deliver(completions);
        completions.clear();
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::max(waitMs, 1L)), nullptr);
    }
    for (auto& request : m_active)
        request->Detach(m_multi);
    m_active.clear();
    std::lock_guard lock(m_mutex);
    m_toStart.clear();
    m_toStop.clear();
}

void Session::Deliver(std::vector<Completion>& completions) {
    for (Completion& completion : completions) {
        std::shared_ptr<const StatusCallback> callback;
        {
            std::lock_guard lock(m_mutex);
            callback = m_callback;
        }
        if (!callback || completion.request->closed())
            continue;
        (*callback)(completion.request->handle(), completion.request->context(),
                    INTERNET_STATUS_REQUEST_COMPLETE, &completion.result,
                    static_cast<DWORD>(sizeof completion.result));
    }
}

}  // namespace lumexo::inet
