#include "proxy/http/fetch.h"

#include "platform/base/text.h"
#include "proxy/http/download_tracer.h"
#include "proxy/http/http_engine.h"
#include "proxy/http/transfer_monitor.h"

namespace lumexo {

std::optional<PageAddress> SplitPageUrl(std::u16string_view url) {
    std::u16string lower = AsciiLower(url.substr(0, 8));
    size_t start;
    if (lower.starts_with(u"http://"))
        start = 7;
    else if (lower.starts_with(u"https://"))
        start = 8;
    else
        return std::nullopt;
    std::u16string_view rest = url.substr(start);
    size_t slash = rest.find(u'/');
    PageAddress address;
    address.host = std::u16string(rest.substr(0, slash));
    if (slash != std::u16string_view::npos) {
        std::u16string_view path = rest.substr(slash + 1);
        address.path = std::u16string(path.substr(0, path.find(u'?')));
    }
    if (address.host.empty())
        return std::nullopt;
    return address;
}

FetchResult FetchPage(std::u16string_view url,
                      std::u16string_view proxy,
                      int timeoutMs,
                      KeepBody keepBody) {
    FetchResult result;
    std::optional<PageAddress> address = SplitPageUrl(url);
    if (!address)
        return result;
    HttpConnection* connection = OpenConnection(address->host, proxy);
    if (!connection)
        return result;
    DownloadTracerC tracer;
    tracer.Start();
    int id = SendRequest(connection, address->path, std::nullopt, timeoutMs, std::nullopt, 0,
                         AllowCache::kNo, FollowRedirects::kYes, HeadOnly::kNo);
    if (id == 0) {
        result.status = GetRequestStatus(connection);
        CloseConnection(connection);
        if (result.status == 0)
            result.status = -1;
        return result;
    }
    WatchTransfer(
        connection, 4,
        [&tracer](HttpConnection* watched, int, void*) {
            tracer.SetExpectedSize(GetResultSize(watched));
            tracer.Progress(GetReceivedBytes(watched));
        },
        nullptr);
    RunMonitor();
    result.status = GetRequestStatus(connection);
    if (connection->request)
        result.httpStatus = connection->request->status;
    if (result.status == 0) {
        result.bytes = GetResultSize(connection);
        // The last progress report may predate the final bytes.
        tracer.Progress(result.bytes);
        tracer.Finish(result.bytes);
        result.kbps = tracer.SpeedKBps();
        // Kept as it is, not copied: a large body stays in its file.
        if (keepBody == KeepBody::kYes)
            result.body = GetResultBuffer(connection);
    }
    CloseConnection(connection);
    return result;
}

}  // namespace lumexo
