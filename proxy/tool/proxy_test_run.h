#pragma once
// lumexo-proxytest's work, apart from its command line (which reads its list with the proxies
// page's text-file reader, proxy/proxy_text_file.h): running the toolbar's own speed test on each
// with a number of tests at once, and writing the results as a table or as JSON.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/proxy_manager.h"

namespace lumexo {

struct RunProgress {
    int done = 0;
    int total = 0;
    int running = 0;
    int failed = 0;
};

// Tests every live entry of `manager` against `page`, at most `parallel` at once, and returns
// once all have finished; `progress` is told of every change.
void RunAllTests(ProxyManagerC& manager,
                 std::u16string_view page,
                 int timeoutSeconds,
                 int parallel,
                 const std::function<void(const RunProgress&)>& progress);

// The results of the live entries in list order.
std::string ResultTable(const ProxyManagerC& manager);
std::string ResultJson(const ProxyManagerC& manager);

}  // namespace lumexo
