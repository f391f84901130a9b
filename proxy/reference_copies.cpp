// The reference copies of the test pages: each page fetched once without a proxy and kept, to
// which every download through a proxy under test is compared byte for byte.

#include <optional>
#include <vector>

#include "proxy/http/download_buffer.h"
#include "proxy/http/http_engine.h"
#include "proxy/http/transfer_monitor.h"
#include "proxy/proxy_manager.h"
#include "proxy/test_page_url.h"

namespace lumexo {
namespace {

std::vector<std::uint8_t> BytesOf(DownloadBuffer& buffer) {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(buffer.Size()));
    if (!bytes.empty() && buffer.CopyOut(bytes.data(), static_cast<int>(bytes.size())) < 0)
        bytes.clear();
    return bytes;
}

bool SameContent(DownloadBuffer& a, DownloadBuffer& b) {
    if (a.Size() != b.Size())
        return false;
    if (a.Size() == 0)
        return true;
    const std::vector<std::uint8_t> bytesA = BytesOf(a);
    const std::vector<std::uint8_t> bytesB = BytesOf(b);
    return bytesA.size() == static_cast<size_t>(a.Size()) && bytesA == bytesB;
}

}  // namespace

ReferenceComparison ProxyManagerC::CompareWithReference(std::u16string_view page,
                                                        int timeoutSeconds,
                                                        DownloadBuffer* download) {
    if (!download)
        return ReferenceComparison::kDiffers;
    // Held through the comparison as well: reading a copy out may bring it back from its file
    // into memory, which two test threads must not do at once.
    std::lock_guard lock(m_referenceLock);
    auto found = m_references.find(std::u16string(page));
    if (found == m_references.end()) {
        DownloadBuffer* reference = FetchReference(timeoutSeconds, page);
        if (!reference)
            return ReferenceComparison::kNoReference;
        found = m_references.emplace(std::u16string(page), reference).first;
    }
    return SameContent(*found->second, *download) ? ReferenceComparison::kSame
                                                  : ReferenceComparison::kDiffers;
}

DownloadBuffer* ProxyManagerC::FetchReference(int timeoutSeconds, std::u16string_view url) {
    const std::optional<TestPageUrl> split = SplitTestPageUrl(url);
    if (!split)
        return nullptr;
    HttpConnection* connection = OpenConnection(split->host, u"");
    if (!connection)
        return nullptr;
    if (SendRequest(connection, split->path, std::nullopt, timeoutSeconds * 1000, std::nullopt, 0,
                    AllowCache::No, FollowRedirects::Yes, HeadOnly::No) == 0) {
        CloseConnection(connection);
        return nullptr;
    }
    WatchTransfer(connection, 0, {}, nullptr);
    RunMonitor();
    RefPtr<DownloadBuffer> buffer;
    if (GetRequestStatus(connection) == 0)
        buffer = GetResultBuffer(connection);
    CloseConnection(connection);
    // The caller owns the one reference handed over.
    return buffer.Detach();
}

}  // namespace lumexo
