#include "host/engine/http_client.h"

#include <algorithm>

#include "host/engine/zone_policy.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/inet/cache_functions.h"
#include "platform/inet/http_functions.h"
#include "platform/system/last_error.h"
#include "platform/ui/message_loop.h"
#include "platform/url/url_combine.h"
#include "platform/url/url_crack.h"

namespace lumexo::host {
namespace {

constexpr int kMaxRedirects = 10;
constexpr DWORD kReceiveTimeoutMs = 30000;
constexpr DWORD kReadChunk = 64 * 1024;
// What one turn of the message loop reads before it lets other work run: a body that keeps
// arriving faster than it is read would otherwise hold the user-interface thread until its end.
constexpr std::size_t kReadPerTurn = 1024 * 1024;

std::u16string ErrorText(DWORD error) {
    switch (error) {
        case ERROR_INTERNET_TIMEOUT:
            return u"The server did not answer in time.";
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return u"The server name could not be resolved.";
        case ERROR_INTERNET_CANNOT_CONNECT:
            return u"The connection to the server failed.";
        case ERROR_INTERNET_INVALID_URL:
            return u"The address is not valid.";
        default:
            return U16("The page could not be loaded (error " + std::to_string(error) + ").");
    }
}

// The value of a query level as text, or nothing.
std::optional<std::u16string> QueryText(HINTERNET request, DWORD level, DWORD* index = nullptr) {
    DWORD length = 0;
    if (HttpQueryInfo(request, level, nullptr, &length, index) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::u16string text(length / sizeof(char16_t), u'\0');
    if (!HttpQueryInfo(request, level, text.data(), &length, index))
        return std::nullopt;
    text.resize(length / sizeof(char16_t));
    return text;
}

// Whether a cookie's text gives it an expiry (a persistent cookie) rather than the session.
bool IsPersistentCookie(std::u16string_view cookie) {
    std::u16string lower = AsciiLower(cookie);
    return lower.find(u"expires=") != std::u16string::npos ||
           lower.find(u"max-age=") != std::u16string::npos;
}

}  // namespace

class HttpLoader final : public UrlLoaderI {
  public:
    HttpLoader(HttpClient& client, LoadCallback callback)
        : m_client(client), m_callback(std::move(callback)) {}
    ~HttpLoader() override { Close(); }

    void Begin(const std::u16string& url);
    void OnCompletion(const INTERNET_ASYNC_RESULT& result);

  private:
    enum class Step { kSending, kEnding, kReading, kDone };

    void Close();
    void Fail(std::u16string error);
    void Succeed();
    void AfterHead();
    void ReadAvailable();

    HttpClient& m_client;
    LoadCallback m_callback;
    std::u16string m_url;
    DWORD_PTR m_context = 0;
    HINTERNET m_connection = kNullHInternet;
    HINTERNET m_request = kNullHInternet;
    Step m_step = Step::kDone;
    int m_redirects = 0;
    CookiePolicy m_cookies;
    LoadResult m_result;
    // Dropped with the loader, so that a failure posted for later is not delivered after it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

void HttpLoader::Close() {
    if (m_context)
        m_client.Unregister(m_context);
    m_context = 0;
    if (m_request != kNullHInternet)
        CloseInternetHandle(m_request, u"browser request");
    if (m_connection != kNullHInternet)
        CloseInternetHandle(m_connection, u"browser connection");
    m_request = m_connection = kNullHInternet;
}

void HttpLoader::Fail(std::u16string error) {
    Close();
    m_step = Step::kDone;
    LoadResult result;
    result.url = m_url;
    result.error = std::move(error);
    // Answers are never given from inside StartLoad, and a failure may come from there.
    std::weak_ptr<int> alive = m_alive;
    if (!PostToUiThread(
            [alive, callback = std::move(m_callback), result = std::move(result)]() mutable {
                if (alive.lock())
                    callback(std::move(result));
            }))
        Trace(u"http client: an answer cannot reach the UI thread");
    m_callback = [](LoadResult) {};
}

void HttpLoader::Succeed() {
    Close();
    m_step = Step::kDone;
    m_result.ok = true;
    m_result.url = m_url;
    auto callback = std::move(m_callback);
    m_callback = [](LoadResult) {};
    callback(std::move(m_result));
}

void HttpLoader::Begin(const std::u16string& url) {
    Close();
    m_url = url;
    m_cookies = CookiePolicyForUrl(url);
    LSTATUS error = 0;
    auto cracked = inet::CrackUrl(url, &error);
    if (!cracked ||
        (cracked->scheme != INTERNET_SCHEME_HTTP && cracked->scheme != INTERNET_SCHEME_HTTPS)) {
        Fail(ErrorText(ERROR_INTERNET_INVALID_URL));
        return;
    }
    HINTERNET session = m_client.Session();
    if (session == kNullHInternet) {
        Fail(ErrorText(GetLastError()));
        return;
    }
    m_context = m_client.Register(this);
    m_connection = InternetConnect(session, cracked->host, cracked->port, u"", u"",
                                   INTERNET_SERVICE_HTTP, 0, m_context);
    DWORD flags = INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (cracked->scheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    std::u16string object = cracked->path.empty() ? u"/" : cracked->path;
    object += cracked->extraInfo.substr(0, cracked->extraInfo.find(u'#'));
    if (m_connection != kNullHInternet)
        m_request =
            HttpOpenRequest(m_connection, u"GET", object, u"HTTP/1.1", u"", flags, m_context);
    if (m_request == kNullHInternet) {
        Fail(ErrorText(GetLastError()));
        return;
    }
    // Without the timeout the load still ends, when the server closes or the user leaves.
    if (!InternetSetOption(m_request, INTERNET_OPTION_RECEIVE_TIMEOUT, &kReceiveTimeoutMs,
                           sizeof kReceiveTimeoutMs))
        Trace(u"browser: receive timeout not set (error %d)", static_cast<int>(GetLastError()));
    if (m_cookies.persistent || m_cookies.session) {
        std::u16string cookies;
        DWORD size = 0;
        if (InternetGetCookie(url, u"", nullptr, &size) && size > 0) {
            if (InternetGetCookie(url, u"", &cookies, &size) && !cookies.empty() &&
                !HttpAddRequestHeaders(m_request, u"Cookie: " + cookies,
                                       HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
                Fail(ErrorText(GetLastError()));
                return;
            }
        }
    }
    INTERNET_BUFFERS buffers;
    m_step = Step::kSending;
    if (HttpSendRequestEx(m_request, &buffers, HSR_INITIATE | HSR_ASYNC, m_context) ||
        GetLastError() != ERROR_IO_PENDING)
        Fail(ErrorText(GetLastError()));
}

void HttpLoader::OnCompletion(const INTERNET_ASYNC_RESULT& result) {
    if (!result.dwResult) {
        Fail(ErrorText(result.dwError));
        return;
    }
    switch (m_step) {
        case Step::kSending:
            m_step = Step::kEnding;
            if (HttpEndRequest(m_request, HSR_ASYNC, m_context) ||
                GetLastError() != ERROR_IO_PENDING)
                Fail(ErrorText(GetLastError()));
            return;
        case Step::kEnding:
            AfterHead();
            return;
        case Step::kReading:
            ReadAvailable();
            return;
        case Step::kDone:
            return;
    }
}

void HttpLoader::AfterHead() {
    // Cookies of this response, each by its kind's policy.
    for (DWORD index = 0; index < 64;) {
        DWORD current = index;
        auto cookie = QueryText(m_request, HTTP_QUERY_SET_COOKIE, &current);
        if (!cookie)
            break;
        const bool persistent = IsPersistentCookie(*cookie);
        // A cookie the store refuses (a foreign domain, bad syntax) is dropped as a browser
        // drops it; the page still loads.
        if ((persistent ? m_cookies.persistent : m_cookies.session) &&
            !InternetSetCookie(m_url, u"", *cookie))
            Trace(u"browser: cookie of %s refused (error %d)", m_url,
                  static_cast<int>(GetLastError()));
        index = current > index ? current : index + 1;
    }
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfo(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                       &length)) {
        Fail(ErrorText(GetLastError()));
        return;
    }
    if (status >= 300 && status < 400) {
        if (auto location = QueryText(m_request, HTTP_QUERY_LOCATION)) {
            if (++m_redirects > kMaxRedirects) {
                Fail(u"The server redirected too often.");
                return;
            }
            std::u16string next;
            DWORD capacity = 4096;
            if (!InternetCombineUrl(m_url, *location, next, &capacity, ICU_NO_ENCODE)) {
                Fail(ErrorText(ERROR_INTERNET_INVALID_URL));
                return;
            }
            Begin(next);
            return;
        }
    }
    if (auto type = QueryText(m_request, HTTP_QUERY_CONTENT_TYPE)) {
        std::string text = AsciiLower(U8(*type));
        const std::size_t semicolon = text.find(';');
        m_result.contentType = text.substr(0, semicolon);
        const std::size_t charset = text.find("charset=");
        if (charset != std::string::npos) {
            std::string value = text.substr(charset + 8);
            value = value.substr(0, value.find(';'));
            std::erase(value, '"');
            std::erase(value, ' ');
            m_result.charset = value;
        }
        std::erase(m_result.contentType, ' ');
    }
    m_step = Step::kReading;
    ReadAvailable();
}

void HttpLoader::ReadAvailable() {
    std::string buffer(kReadChunk, '\0');
    for (std::size_t readThisTurn = 0; readThisTurn < kReadPerTurn;) {
        if (m_result.body.size() >= kMostBodyBytes) {
            // What follows is not read: the request is closed here and the page shows its
            // beginning.
            m_result.truncated = true;
            Succeed();
            return;
        }
        DWORD available = 0;
        if (!InternetQueryDataAvailable(m_request, &available, 0, m_context)) {
            if (GetLastError() != ERROR_IO_PENDING)
                Fail(ErrorText(GetLastError()));
            return;  // continues in OnCompletion
        }
        if (available == 0) {
            Succeed();
            return;
        }
        const DWORD room = static_cast<DWORD>(kMostBodyBytes - m_result.body.size());
        DWORD read = 0;
        if (!InternetReadFile(m_request, buffer.data(), std::min({available, kReadChunk, room}),
                              &read)) {
            if (GetLastError() != ERROR_IO_PENDING)
                Fail(ErrorText(GetLastError()));
            return;
        }
        m_result.body.append(buffer.data(), read);
        readThisTurn += read;
    }
    // The rest on a later turn, unless the loader is gone by then.
    std::weak_ptr<int> alive = m_alive;
    if (!PostToUiThread([this, alive] {
            if (alive.lock() && m_step == Step::kReading)
                ReadAvailable();
        }))
        Fail(u"The page could not be loaded (the browser is closing).");
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    if (m_session != kNullHInternet)
        CloseInternetHandle(m_session, u"browser session");
    m_shared->loaders.clear();
}

HINTERNET HttpClient::Session() {
    if (m_session != kNullHInternet)
        return m_session;
    m_session = InternetOpen(u"Mozilla/4.0 (compatible; Lumexo browser)",
                             INTERNET_OPEN_TYPE_PRECONFIG, u"", u"", INTERNET_FLAG_ASYNC);
    if (m_session == kNullHInternet)
        return m_session;
    std::weak_ptr<Shared> shared = m_shared;
    const bool watched = InternetSetStatusCallback(
        m_session, [shared](HINTERNET, DWORD_PTR context, DWORD status, const void* info, DWORD) {
            if (status != INTERNET_STATUS_REQUEST_COMPLETE || !info)
                return;
            const auto result = *static_cast<const INTERNET_ASYNC_RESULT*>(info);
            if (!PostToUiThread([shared, context, result] {
                    auto alive = shared.lock();
                    if (!alive)
                        return;
                    auto it = alive->loaders.find(context);
                    if (it != alive->loaders.end())
                        it->second->OnCompletion(result);
                }))
                Trace(u"http client: a completed request cannot reach the UI thread");
        });
    if (!watched) {
        // Without the callback no request would ever complete: no session rather than loads
        // that hang.
        CloseInternetHandle(m_session, u"browser session");
        m_session = kNullHInternet;
    }
    return m_session;
}

DWORD_PTR HttpClient::Register(HttpLoader* loader) {
    const DWORD_PTR context = m_nextContext++;
    m_shared->loaders[context] = loader;
    return context;
}

void HttpClient::Unregister(DWORD_PTR context) {
    m_shared->loaders.erase(context);
}

std::unique_ptr<UrlLoaderI> HttpClient::Get(const std::u16string& url, LoadCallback callback) {
    auto loader = std::make_unique<HttpLoader>(*this, std::move(callback));
    loader->Begin(url);
    return loader;
}

}  // namespace lumexo::host
