#pragma once
// One download through the engine, the way the speed test makes it: open a connection (through
// a proxy or not), send a GET with redirects followed, watch the transfer with the progress
// event, run the monitor until it ends, then read the outcome.

#include <optional>
#include <string>
#include <string_view>

#include "proxy/http/download_buffer.h"

namespace lumexo {

struct PageAddress {
    std::u16string host;  // up to the first "/", port included
    std::u16string path;  // after that "/", up to a "?"
};

// Splits an "http://" or "https://" URL (any case); nothing for other URLs or an empty host.
std::optional<PageAddress> SplitPageUrl(std::u16string_view url);

struct FetchResult {
    int status = -1;  // the engine's request status (0 success); -1 when nothing was sent
    int httpStatus = 0;
    int bytes = 0;   // the result size
    float kbps = 0;  // the tracer's speed after Finish
    // The body when the status is 0 and it was asked for, with a reference held: in memory
    // while small, else in its temporary file, which goes with the last reference.
    RefPtr<DownloadBuffer> body;
};

enum class KeepBody { kYes, kNo };

FetchResult FetchPage(std::u16string_view url,
                      std::u16string_view proxy,
                      int timeoutMs,
                      KeepBody keepBody = KeepBody::kYes);

}  // namespace lumexo
