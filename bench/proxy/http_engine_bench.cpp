// A 10 MB download on loopback through the download engine, next to the same download with
// plain libcurl in the same run (into memory, and into a temporary file as the engine must),
// and through the test proxy. The resident memory growth over
// the runs is reported to show that a transfer's memory stays bounded (the body goes to a file).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/write_all.h"
#include "platform/system/temp_path.h"
#include "proxy/http/fetch.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr long long kBodySize = 10 * 1024 * 1024;
constexpr long long kToolBodySize = 100 * 1024 * 1024;

long MaxResidentKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Fixture {
    Fixture() {
        server.Route("/big.bin", {.generatedBodySize = kBodySize});
        server.Route("/huge.bin", {.generatedBodySize = kToolBodySize});
        // One download before any is timed, as in a profile and a process already in use: the
        // first one also creates the profile's Internet store, sweeps the temporary folder and
        // has the server send its body for the first time, none of which is a download's own
        // cost, and which would fall on whichever benchmark runs first.
        (void)FetchPage(U16(server.Url("/big.bin")), u"", 30000, KeepBody::kNo);
    }
    test::TempProfile profile;
    test::HttpTestServer server;
    test::HttpTestProxy proxy;
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void EngineDownload(benchmark::State& state, bool throughProxy) {
    Fixture& f = TheFixture();
    std::u16string url = U16(f.server.Url("/big.bin"));
    std::u16string proxy = throughProxy ? U16(f.proxy.HostText()) : u"";
    long before = MaxResidentKb();
    for (auto _ : state) {
        // The body is left in its temporary file, so the growth shows the transfer's own memory.
        FetchResult result = FetchPage(url, proxy, 30000, KeepBody::kNo);
        if (result.status != 0 || result.bytes != kBodySize) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
    state.counters["rss_growth_kb"] = static_cast<double>(MaxResidentKb() - before);
}

void BM_EngineDirect(benchmark::State& state) {
    EngineDownload(state, false);
}
BENCHMARK(BM_EngineDirect)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_EngineThroughProxy(benchmark::State& state) {
    EngineDownload(state, true);
}
BENCHMARK(BM_EngineThroughProxy)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

size_t CountBytes(char*, size_t size, size_t count, void* total) {
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

// One download of `url` with a fresh libcurl handle, the body handed to `write` with `sink`.
CURLcode PlainDownload(const std::string& url, curl_write_callback write, void* sink) {
    CURL* curl = curl_easy_init();
    if (!curl)
        return CURLE_FAILED_INIT;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return code;
}

void BM_PlainCurl(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::string url = f.server.Url("/big.bin");
    for (auto _ : state) {
        size_t total = 0;
        const CURLcode code = PlainDownload(url, CountBytes, &total);
        if (code != CURLE_OK || total != static_cast<size_t>(kBodySize)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_PlainCurl)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// Gathers the body into blocks of the size the engine's reader writes, one write per block.
struct FileSink {
    static constexpr size_t kBlockBytes = 256 * 1024;
    int fd = -1;
    std::vector<char> block = std::vector<char>(kBlockBytes);
    size_t gathered = 0;
    size_t total = 0;
    bool failed = false;

    bool Flush() {
        const bool ok = WriteAll(fd, block.data(), gathered);
        gathered = 0;
        return ok;
    }
};

size_t WriteToFile(char* data, size_t size, size_t count, void* sink) {
    auto* file = static_cast<FileSink*>(sink);
    const size_t bytes = size * count;
    for (size_t done = 0; done < bytes;) {
        if (file->gathered == FileSink::kBlockBytes && !file->Flush()) {
            file->failed = true;
            return 0;
        }
        const size_t n = std::min(bytes - done, FileSink::kBlockBytes - file->gathered);
        std::memcpy(file->block.data() + file->gathered, data + done, n);
        file->gathered += n;
        done += n;
    }
    file->total += bytes;
    return bytes;
}

// The same download with plain libcurl writing the body into a file of the temporary folder,
// deleted afterwards: the work the engine must do with a body beyond its small memory limit,
// next to the bare transfer above.
void BM_PlainCurlToFile(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::string url = f.server.Url("/big.bin");
    std::string folder = Utf16ToUtf8(GetTempPath());
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + "curl-baseline.tmp";
    for (auto _ : state) {
        FileSink sink;
        sink.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (sink.fd < 0) {
            state.SkipWithError("the file could not be created");
            break;
        }
        const CURLcode code = PlainDownload(url, WriteToFile, &sink);
        sink.failed |= sink.gathered > 0 && !sink.Flush();
        const bool closed = ::close(sink.fd) == 0;
        const bool removed = ::unlink(path.c_str()) == 0;
        if (code != CURLE_OK || sink.failed || !closed || !removed ||
            sink.total != static_cast<size_t>(kBodySize)) {
            state.SkipWithError("curl into a file failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_PlainCurlToFile)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// lumexo-fetch of 100 MB with --output, as a process of its own: its peak resident memory.
void BM_FetchTool100MB(benchmark::State& state) {
    Fixture& f = TheFixture();
    const std::string out = f.profile.path() + "/huge.out";
    long peakKb = 0;
    for (auto _ : state) {
        long runKb = 0;
        test::ProgramResult result = test::RunProgramMeasuringMemory(
            "lumexo-fetch", {"--output", out, f.server.Url("/huge.bin")},
            {{"LUMEXO_HOME", f.profile.path()}}, 120000, &runKb);
        if (result.exitCode != 0 || runKb == 0) {
            state.SkipWithError("lumexo-fetch failed, or its memory could not be measured");
            break;
        }
        peakKb = std::max(peakKb, runKb);
    }
    state.SetBytesProcessed(state.iterations() * kToolBodySize);
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_FetchTool100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace lumexo
