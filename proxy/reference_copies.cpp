// The reference copies of the test pages: each page fetched once without a proxy and kept, to
// which every download through a proxy under test is compared byte for byte.

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "proxy/http/download_buffer.h"
#include "proxy/http/http_engine.h"
#include "proxy/http/transfer_monitor.h"
#include "proxy/proxy_manager.h"
#include "proxy/test_page_url.h"

namespace lumexo {
namespace {

// The bytes compared at a time: two of these are all the memory a comparison takes, however
// large the page (a body past the buffer's memory limit is read from its file).
constexpr int kCompareChunk = 64 * 1024;

bool SameContent(const DownloadBuffer& a, const DownloadBuffer& b) {
    const int size = a.Size();
    if (size != b.Size())
        return false;
    std::vector<std::uint8_t> chunkA(static_cast<size_t>(std::min(size, kCompareChunk)));
    std::vector<std::uint8_t> chunkB(chunkA.size());
    for (int offset = 0; offset < size;) {
        const int count = std::min(kCompareChunk, size - offset);
        // A body that cannot be read back is not the same as any other.
        if (a.ReadAt(offset, chunkA.data(), count) != count ||
            b.ReadAt(offset, chunkB.data(), count) != count ||
            std::memcmp(chunkA.data(), chunkB.data(), static_cast<size_t>(count)) != 0)
            return false;
        offset += count;
    }
    return true;
}

}  // namespace

ReferenceComparison ProxyManagerC::CompareWithReference(std::u16string_view page,
                                                        int timeoutSeconds,
                                                        DownloadBuffer* download) {
    if (!download)
        return ReferenceComparison::kDiffers;
    RefPtr<DownloadBuffer> reference;
    {
        std::lock_guard lock(m_referenceLock);
        auto found = m_references.find(std::u16string(page));
        if (found == m_references.end()) {
            DownloadBuffer* fetched = FetchReference(timeoutSeconds, page);
            if (!fetched)
                return ReferenceComparison::kNoReference;
            found = m_references.emplace(std::u16string(page), fetched).first;
        }
        reference = RefPtr<DownloadBuffer>(found->second);
    }
    if (!reference)
        return ReferenceComparison::kNoReference;
    // Compared outside the lock: reading a body changes nothing in it, so tests of the same
    // page compare at the same time.
    return SameContent(*reference, *download) ? ReferenceComparison::kSame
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
                    AllowCache::kNo, FollowRedirects::kYes, HeadOnly::kNo) == 0) {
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
