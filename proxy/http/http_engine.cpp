#include "proxy/http/http_engine.h"

#include <mutex>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/base/ticks.h"
#include "platform/base/trace_log.h"
#include "platform/inet/cache_functions.h"
#include "platform/inet/http_functions.h"
#include "platform/system/last_error.h"
#include "proxy/http/engine_internal.h"
#include "proxy/http/internet.h"
#include "proxy/http/path_escaping.h"
#include "proxy/http/request_table.h"

namespace lumexo {
namespace {

// Every buffer of the engine is requested with this size, so it keeps 1024 bytes in memory.
constexpr int kBufferRequestSize = 25600;
constexpr size_t kMaxRefererLength = 1000;

// The host and port of a host text: "host:8080" names its port, 80 otherwise.
std::pair<std::u16string, INTERNET_PORT> SplitHostPort(std::u16string_view host) {
    size_t colon = host.rfind(u':');
    if (colon != std::u16string_view::npos && host.find(u']', colon) == std::u16string_view::npos) {
        std::u16string_view digits = host.substr(colon + 1);
        if (!digits.empty() && digits.size() <= 5 &&
            digits.find_first_not_of(u"0123456789") == std::u16string_view::npos) {
            int port = IntegerOfText(digits);
            if (port > 0 && port <= 65535)
                return {std::u16string(host.substr(0, colon)), static_cast<INTERNET_PORT>(port)};
        }
    }
    return {std::u16string(host), INTERNET_DEFAULT_HTTP_PORT};
}

std::u16string_view PathForTrace(const HttpRequest& request) {
    return request.path.empty() ? std::u16string_view(u"(no page)")
                                : std::u16string_view(request.path);
}

void FillFromCache(HttpRequest& request, DownloadBuffer& buffer) {
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = 0;
    std::u16string url = u"http://" + request.connection->host + u"/" + request.path;
    GetUrlCacheEntryInfo(url, nullptr, &size);
    if (!GetUrlCacheEntryInfo(url, &entry, &size) || entry.lpszLocalFileName.empty())
        return;
    if (std::FILE* file = std::fopen(Utf16ToUtf8(entry.lpszLocalFileName).c_str(), "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            if (!buffer.Append(chunk, static_cast<int>(n)))
                break;
        }
        std::fclose(file);
    }
}

// Frees a request record that has left the table (its reader, if any, is joined).
void FreeRequest(HttpRequest* request) {
    if (request->reader.joinable())
        request->reader.join();
    delete request;
}

}  // namespace

namespace engine {

void SetReceiveTimeout(HINTERNET request, DWORD milliseconds) {
    // Without it the request still ends, at the engine's own wait limit.
    if (!InternetSetOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &milliseconds,
                           sizeof milliseconds))
        Trace(u"Timeout not set (error %d)", static_cast<int>(GetLastError()));
}

bool PageIsCached(const HttpRequest& request) {
    DWORD size = 0;
    std::u16string url = u"http://" + request.connection->host + u"/" + request.path;
    return GetUrlCacheEntryInfo(url, nullptr, &size) || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

void OnStatus(HINTERNET /*handle*/,
              DWORD_PTR context,
              DWORD status,
              const void* info,
              DWORD /*infoLength*/) {
    RequestTable::Locked request = RequestTable::Instance().Lookup(static_cast<int>(context));
    if (!request || request->done)
        return;
    HINTERNET handle = request->requestHandle.load();
    if (status != INTERNET_STATUS_REQUEST_COMPLETE || handle == kNullHInternet ||
        request->error != 0 || !info)
        return;
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    const std::u16string& host = request->connection->host;

    if (request->readerStarted) {
        if (!result->dwResult && result->dwError != 0) {
            Trace(u"Failed(%6d) : %s/%s", static_cast<int>(result->dwError), host, request->path);
            request->error = static_cast<int>(result->dwError);
            request->done = true;
        } else if (result->dwResult) {
            // A pending query or read completed: data, or the end of the body, is there now.
            request->signalled = true;
        }
    } else if (request->sent) {
        request->readerStarted = true;
        request->reader = std::thread(RunReader, request->id);
    } else {
        // The send itself completed: write the body, then end the send phase.
        if (!result->dwResult && result->dwError != 0) {
            request->error = static_cast<int>(result->dwError);
            NotifyTransferEnded();
            return;
        }
        request->sent = true;
        if (request->body) {
            std::string bytes = Utf16ToAnsi(*request->body);
            DWORD written = 0;
            if (!InternetWriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                                   &written) &&
                GetLastError() != ERROR_IO_PENDING) {
                request->error = static_cast<int>(GetLastError());
                NotifyTransferEnded();
                return;
            }
        }
        if (!HttpEndRequest(handle, HSR_ASYNC, static_cast<DWORD_PTR>(request->id)) &&
            GetLastError() != ERROR_IO_PENDING)
            request->error = static_cast<int>(GetLastError());
    }
    if (request->error != 0 || request->done)
        NotifyTransferEnded();
}

}  // namespace engine

std::u16string_view UserAgentHeader(int osVersionClass) {
    switch (osVersionClass) {
        case 5:
            return u"User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0;)";
        case 4:
            return u"User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1;)";
        case 3:
            return u"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0;)";
        case 2:
            return u"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 4.0;)";
        default:
            return u"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows 98;)";
    }
}

HttpConnection* OpenConnection(std::u16string_view host, std::u16string_view proxy) {
    // The first connection of a process clears what killed downloads left behind.
    static std::once_flag swept;
    std::call_once(swept, [] { (void)DownloadBuffer::SweepLeftovers(); });
    RefPtr<InternetC> internet = InternetPrivateC::Open(proxy);
    if (!internet)
        return nullptr;
    auto* connection = new HttpConnection;
    connection->internet = std::move(internet);
    connection->host = std::u16string(host);
    Trace(u"Connecting     : %s", connection->host);
    auto [serverName, port] = SplitHostPort(host);
    connection->connectHandle =
        InternetConnect(connection->internet->GetInternetHandle(), serverName, port, u"", u"",
                        INTERNET_SERVICE_HTTP, 0, 0);
    if (connection->connectHandle == kNullHInternet) {
        Trace(u"Failed         : %s", connection->host);
        delete connection;
        return nullptr;
    }
    return connection;
}

int SendRequest(HttpConnection* connection,
                std::u16string_view path,
                std::optional<std::u16string_view> body,
                int timeoutMs,
                std::optional<std::u16string_view> referer,
                int sizeLimit,
                AllowCache allowCache,
                FollowRedirects followRedirects,
                HeadOnly headOnly) {
    if (!connection || connection->connectHandle == kNullHInternet)
        return 0;
    if (connection->request && connection->request->requestHandle.load() != kNullHInternet)
        return 0;
    // A previous request that failed to send is still the current one: free it first.
    CloseRequest(connection);

    auto* request = new HttpRequest;
    request->connection = connection;
    request->path = EscapeRequestPath(path);
    if (referer)
        request->referer = std::u16string(*referer);
    if (body)
        request->body = std::u16string(*body);
    request->buffer = MakeRef<DownloadBuffer>(kBufferRequestSize);
    request->timeoutMs = timeoutMs;
    request->sentTick = GetTickCount64();
    request->sizeLimit = sizeLimit;
    request->allowCache = allowCache == AllowCache::kYes;
    request->verb = headOnly == HeadOnly::kYes ? u"HEAD" : body ? u"POST" : u"GET";
    request->id = RequestTable::Instance().Register(request);
    connection->request = request;

    // Held until the request is on its way, so completions wait for these fields.
    RequestTable::Locked locked = RequestTable::Instance().Lookup(request->id);

    if (request->allowCache && engine::PageIsCached(*request)) {
        FillFromCache(*request, *request->buffer);
        request->status = 200;
        request->done = true;
        return request->id;
    }

    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    if (followRedirects == FollowRedirects::kNo)
        flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    // The path is kept without its leading "/" (as the page URL is split); the object name
    // asked of the server is rooted.
    HINTERNET handle =
        HttpOpenRequest(connection->connectHandle, request->verb, u"/" + request->path, u"HTTP/1.0",
                        u"", flags, static_cast<DWORD_PTR>(request->id));
    if (handle == kNullHInternet)
        return 0;
    request->requestHandle = handle;

    engine::SetReceiveTimeout(handle, static_cast<DWORD>(timeoutMs));
    constexpr DWORD kAddOrReplace = HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE;
    // A header that cannot be added leaves the request as a plainer one; it is still sent.
    const auto addHeader = [&](std::u16string_view header) {
        if (!HttpAddRequestHeaders(handle, header, kAddOrReplace))
            Trace(u"Header refused : %s (error %d)", header, static_cast<int>(GetLastError()));
    };
    if (request->body)
        addHeader(u"Content-Type: application/x-www-form-urlencoded");
    if (request->referer && request->referer->size() < kMaxRefererLength)
        addHeader(u"Referer: " + *request->referer);
    addHeader(UserAgentHeader(GetOsVersionClass()));

    Trace(u"Requesting     : %s/%s", connection->host, request->path);
    INTERNET_BUFFERS buffers;
    buffers.dwBufferTotal =
        request->body ? static_cast<DWORD>(Utf16ToAnsi(*request->body).size()) : 0;
    if (HttpSendRequestEx(handle, &buffers, HSR_INITIATE | HSR_ASYNC,
                          static_cast<DWORD_PTR>(request->id)) ||
        GetLastError() == ERROR_IO_PENDING)
        return request->id;
    Trace(u"Failed (send)  : %s/%s", connection->host, request->path);
    request->requestHandle = kNullHInternet;
    CloseInternetHandle(handle, u"engine request");
    return 0;
}

int GetRequestStatus(const HttpConnection* connection) {
    const HttpRequest* request = connection ? connection->request : nullptr;
    if (!request)
        return 0;
    if (int error = request->error.load(); error != 0)
        return error;
    if (request->requestHandle.load() == kNullHInternet || request->done)
        return 0;
    return kRequestRunning;
}

RefPtr<DownloadBuffer> GetResultBuffer(const HttpConnection* connection) {
    const HttpRequest* request = connection ? connection->request : nullptr;
    return request && request->done ? request->Buffer() : nullptr;
}

int GetResultSize(const HttpConnection* connection) {
    const HttpRequest* request = connection ? connection->request : nullptr;
    if (request && request->verb == u"HEAD")
        return request->contentLength;
    int status = GetRequestStatus(connection);
    if (status == 0) {
        RefPtr<DownloadBuffer> buffer = request ? request->Buffer() : nullptr;
        return buffer ? buffer->Size() : 0;
    }
    if (status == kRequestRunning)
        return request->contentLength;
    return 0;
}

int GetReceivedBytes(const HttpConnection* connection) {
    const HttpRequest* request = connection ? connection->request : nullptr;
    RefPtr<DownloadBuffer> buffer = request ? request->Buffer() : nullptr;
    return buffer ? buffer->Size() : 0;
}

std::uint64_t GetTransferEndTick(const HttpConnection* connection) {
    const HttpRequest* request = connection ? connection->request : nullptr;
    if (!request || GetRequestStatus(connection) == kRequestRunning)
        return 0;
    // When the bytes came off the connection, as the library saw them; the reader takes them
    // only at its next round, up to a round later.
    const HINTERNET handle = request->requestHandle.load();
    std::uint64_t arrived = 0;
    DWORD length = sizeof arrived;
    if (handle != kNullHInternet &&
        InternetQueryOption(handle, INTERNET_OPTION_LAST_BODY_TICK, &arrived, &length) &&
        arrived != 0)
        return arrived;
    return request->lastDataTick.load();
}

void CutRequestShort(int id) {
    RequestTable::Locked request = RequestTable::Instance().Lookup(id);
    if (request && request->requestHandle.load() != kNullHInternet) {
        request->cut = true;
        engine::SetReceiveTimeout(request->requestHandle, 0);
    }
}

void CloseRequest(HttpConnection* connection) {
    HttpRequest* request = connection ? connection->request : nullptr;
    if (!request)
        return;
    connection->request = nullptr;
    HINTERNET handle = kNullHInternet;
    {
        RequestTable::Locked locked = RequestTable::Instance().Lookup(request->id);
        std::u16string_view path = PathForTrace(*request);
        if (request->waitState == kForcedTimeout)
            Trace(u"-->Timed out   : %s/%s", connection->host, path);
        else if (request->done)
            Trace(u"-->Completed   : %s/%s", connection->host, path);
        else if (request->buffer && request->buffer->Size() > 0)
            Trace(u"-->Defunct     : %s/%s", connection->host, path);
        else
            Trace(u"-->Aborting    : %s/%s", connection->host, path);
        handle = request->requestHandle.exchange(kNullHInternet);
        // From here no callback, reader step or cut finds the request.
        locked.Delete(0);
    }
    // Closed outside the entry lock, so a completion being delivered right now can finish.
    if (handle != kNullHInternet)
        CloseInternetHandle(handle, u"engine request");
    FreeRequest(request);
}

void CloseConnection(HttpConnection* connection) {
    if (!connection)
        return;
    CloseRequest(connection);
    if (connection->connectHandle != kNullHInternet) {
        Trace(u"Disconnecting  : %s", connection->host);
        CloseInternetHandle(connection->connectHandle, u"engine connection");
        connection->connectHandle = kNullHInternet;
    }
    // The session goes after the connection it carries.
    connection->internet.Reset();
    delete connection;
}

}  // namespace lumexo
