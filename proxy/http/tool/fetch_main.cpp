// lumexo-fetch: downloads one URL through the download engine, directly or through a proxy,
// and reports the engine's outcome.
//
//   lumexo-fetch [--proxy HOST:PORT] [--timeout SECONDS] [--trace] [--output FILE] URL
//
// The last line is "status=S http=H bytes=N kbps=K", printed whatever becomes of --output.
// Exit code 0 when S is 0, 1 otherwise, 2 for bad usage, 3 when the download succeeded but
// --output could not be written (the reason goes to standard error).
//
// --output moves the body's temporary file into place (on another file system its bytes are
// streamed there), so a body of any size is written once and never held in memory. The target
// obeys the integrity rule of the file helpers: at low integrity only the low-writable
// folders, and never through a symbolic link.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/system/last_error.h"
#include "platform/system/write_access.h"
#include "proxy/http/fetch.h"

namespace {

using lumexo::DWORD;
using lumexo::ERROR_INVALID_FUNCTION;
using lumexo::ERROR_SUCCESS;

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

// Puts the body at `path`: moved there when it is in a file on the same file system, else
// written. ERROR_SUCCESS or the error.
DWORD WriteOutput(lumexo::DownloadBuffer& body, const std::string& path) {
    constexpr unsigned kMode = 0666;  // less the umask, as any new file of the user
    lumexo::WritableEntry entry;
    if (DWORD error = lumexo::OpenWritableEntry(path, &entry); error != ERROR_SUCCESS)
        return error;
    DWORD moved = body.MoveFileTo(entry.folder.Get(), entry.name, kMode);
    if (moved != lumexo::kErrorNotSameDevice && moved != ERROR_INVALID_FUNCTION)
        return moved;
    lumexo::ScopedFd file;
    if (DWORD error = lumexo::OpenFileForWriting(path, kMode, &file); error != ERROR_SUCCESS)
        return error;
    return body.WriteTo(file.Get());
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
    DWORD outputError = ERROR_SUCCESS;
    if (!output.empty() && result.status == 0)
        outputError = result.body ? WriteOutput(*result.body, output) : ERROR_INVALID_FUNCTION;
    result.body.Reset();
    std::printf("status=%d http=%d bytes=%d kbps=%.1f\n", result.status, result.httpStatus,
                result.bytes, static_cast<double>(result.kbps));
    std::fflush(stdout);
    if (outputError != ERROR_SUCCESS) {
        std::fprintf(stderr, "lumexo-fetch: cannot write %s (error %u)\n", output.c_str(),
                     static_cast<unsigned>(outputError));
        return 3;
    }
    return result.status == 0 ? 0 : 1;
}
