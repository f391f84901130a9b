#pragma once
// lumexo-proxytest's work, apart from its command line: reading a list of proxies, running the
// toolbar's own speed test on each with a number of tests at once, and writing the results as
// a table or as JSON.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/proxy_manager.h"

namespace lumexo {

struct ProxyListFile {
    std::vector<std::u16string> addresses;  // in file order, duplicates dropped
    std::vector<std::string> problems;      // "line N: ..." for each line skipped as bad
};

// One "host:port" per line; blank lines and lines starting with "#" are skipped, as are
// repeated addresses. Surrounding white space is ignored.
ProxyListFile ParseProxyList(std::string_view text);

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
