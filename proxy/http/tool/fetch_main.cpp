// lumexo-fetch: downloads one URL through the download engine, directly or through a proxy,
// and reports the engine's outcome.
//
//   lumexo-fetch [--proxy HOST:PORT] [--timeout SECONDS] [--trace] [--output FILE] URL
//
// The last line is "status=S http=H bytes=N kbps=K". Exit code 0 when S is 0, 1 otherwise,
// 2 for bad usage.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "proxy/http/fetch.h"

namespace {

constexpr const char* kUsage =
    "usage: lumexo-fetch [--proxy HOST:PORT] [--timeout SECONDS] [--trace] [--output FILE] URL\n";

int BadUsage(const std::string& why) {
    std::fprintf(stderr, "lumexo-fetch: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool ParseSeconds(const char* text, int& seconds) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value <= 0 || value > 3600)
        return false;
    seconds = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string proxy;
    std::string output;
    std::string url;
    int timeoutSeconds = 10;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--proxy") {
            const char* v = value();
            if (!v || !*v || !std::strchr(v, ':'))
                return BadUsage("--proxy needs HOST:PORT");
            proxy = v;
        } else if (arg == "--timeout") {
            const char* v = value();
            if (!v || !ParseSeconds(v, timeoutSeconds))
                return BadUsage("--timeout needs a number of seconds from 1 to 3600");
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--output") {
            const char* v = value();
            if (!v || !*v)
                return BadUsage("--output needs a file name");
            output = v;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.starts_with("--")) {
            return BadUsage("unknown option " + arg);
        } else if (url.empty()) {
            url = arg;
        } else {
            return BadUsage("only one URL may be given");
        }
    }
    if (url.empty())
        return BadUsage("no URL given");
    if (!lumexo::SplitPageUrl(lumexo::Utf8ToUtf16(url)))
        return BadUsage("the URL must begin with http:// or https:// and name a host");

    if (trace) {
        lumexo::TraceLog::Instance().OpenSink([](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        });
    }
    lumexo::FetchResult result = lumexo::FetchPage(
        lumexo::Utf8ToUtf16(url), lumexo::Utf8ToUtf16(proxy), timeoutSeconds * 1000);
    lumexo::TraceLog::Instance().Close();
    if (!output.empty() && result.status == 0) {
        std::FILE* file = std::fopen(output.c_str(), "wb");
        if (!file ||
            std::fwrite(result.body.data(), 1, result.body.size(), file) != result.body.size()) {
            std::fprintf(stderr, "lumexo-fetch: cannot write %s\n", output.c_str());
            if (file)
                std::fclose(file);
            return 1;
        }
        std::fclose(file);
    }
    std::printf("status=%d http=%d bytes=%d kbps=%.1f\n", result.status, result.httpStatus,
                result.bytes, static_cast<double>(result.kbps));
    return result.status == 0 ? 0 : 1;
}
