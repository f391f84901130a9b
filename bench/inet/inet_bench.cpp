// Small requests on loopback through the Internet library's asynchronous HTTP client, next to
// plain libcurl against the same server in the same run. Each benchmark makes 1,000 requests
// of a 1 KiB page; the server closes every connection, so each request also connects. The
// library's requests carry the browser's flags (no cookies, redirects left to the caller), so
// each body also goes through the URL cache, as the browser's pages do.
//
//   InetSharedSession   one session for all requests (the browser's pattern)
//   InetSessionEach     a session, connection and request per fetch (the download engine's)
//   CurlEasyEach        curl_easy_perform with a new easy handle per fetch
//   CurlEasyReused      one easy handle reused for every fetch
//   InetSharedSessionNoCacheWrite  as InetSharedSession, the bodies not kept in the URL cache
//                       (for reference: what the cache's part of a request costs)
//   InetSharedSessionCookies  as InetSharedSession, with cookies sent and stored (a lookup in
//                       the profile's cookie store per request)
//   CookieLookup        the cookie store of the profile opened and asked for a URL's cookies,
//                       without a request (what each cookie lookup costs on its own), in a
//                       profile whose last end of session is an hour old
//
// The request benchmarks also count, per request, the process's thread switches
// ("switches": every thread's, the test server's included) and its processor time ("cpu_us":
// all threads, user and system). On a loaded machine a request's time is mostly the waits of its
// thread hand-offs for a processor, so these tell a change of hand-offs or of work from noise.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "platform/base/process_environment.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/http_functions.h"
#include "platform/inet/proxy_settings.h"
#include "tests/support/http_test_client.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr int kRequests = 1000;
constexpr std::size_t kBodySize = 1024;
constexpr DWORD kBrowserFlags = INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;

struct Fixture {
    Fixture() {
        test::HttpTestResponse page;
        page.generatedBodySize = static_cast<long long>(kBodySize);
        server.Route("/small.htm", page);
    }
    test::TempProfile profile;
    test::HttpTestServer server;
};

// The process's thread switches and processor time from construction to Report, set as the
// benchmark's per-request counters.
class ProcessCost {
  public:
    ProcessCost() : m_start(Now()) {}
    void Report(benchmark::State& state) const {
        const Sample end = Now();
        state.counters["switches"] =
            benchmark::Counter(static_cast<double>(end.switches - m_start.switches),
                               benchmark::Counter::kAvgIterations);
        state.counters["cpu_us"] = benchmark::Counter(
            static_cast<double>(end.cpuUs - m_start.cpuUs), benchmark::Counter::kAvgIterations);
    }

  private:
    struct Sample {
        long long switches = 0;
        long long cpuUs = 0;
    };
    static Sample Now() {
        rusage usage{};
        if (::getrusage(RUSAGE_SELF, &usage) != 0)
            return {};
        auto us = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
        return {usage.ru_nvcsw + usage.ru_nivcsw, us(usage.ru_utime) + us(usage.ru_stime)};
    }
    Sample m_start;
};

HINTERNET OpenSession(test::CallbackLog& log) {
    HINTERNET session =
        InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", INTERNET_FLAG_ASYNC);
    // Without the callback no fetch could complete: no session, and the fetch then fails.
    if (session != kNullHInternet && !InternetSetStatusCallback(session, log.Callback())) {
        (void)InternetCloseHandle(session);  // the session is given up either way
        return kNullHInternet;
    }
    return session;
}

void FetchOnSharedSession(benchmark::State& state, DWORD flags) {
    Fixture fixture;
    test::CallbackLog log;
    HINTERNET session = OpenSession(log);
    const ProcessCost cost;
    for (auto _ : state) {
        test::FetchResult result =
            test::Fetch(session, log, fixture.server.HostText(), "/small.htm", {.flags = flags});
        if (!result.ok || result.body.size() != kBodySize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    cost.Report(state);
    if (!InternetCloseHandle(session))
        state.SkipWithError("closing the session failed");
    state.SetItemsProcessed(state.iterations());
}

void InetSharedSession(benchmark::State& state) {
    FetchOnSharedSession(state, kBrowserFlags);
}

void InetSharedSessionNoCacheWrite(benchmark::State& state) {
    FetchOnSharedSession(state, kBrowserFlags | INTERNET_FLAG_NO_CACHE_WRITE);
}

void InetSharedSessionCookies(benchmark::State& state) {
    Fixture fixture;
    test::CallbackLog log;
    HINTERNET session = OpenSession(log);
    const ProcessCost cost;
    for (auto _ : state) {
        test::FetchResult result =
            test::Fetch(session, log, fixture.server.HostText(), "/small.htm",
                        {.flags = INTERNET_FLAG_NO_AUTO_REDIRECT});
        if (!result.ok || result.body.size() != kBodySize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    cost.Report(state);
    if (!InternetCloseHandle(session))
        state.SkipWithError("session not closed");
    state.SetItemsProcessed(state.iterations());
}

// Sets the end-of-session version file's modification time an hour back.
bool AgeSessionEndVersion() {
    const std::string path = ProfileDirectory() + "/inet-session-end-version";
    timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = 0, .tv_nsec = 0}};
    if (::clock_gettime(CLOCK_REALTIME, &times[1]) != 0)
        return false;
    times[1].tv_sec -= 3600;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void CookieLookup(benchmark::State& state) {
    test::TempProfile profile;
    const std::u16string url = u"http://shop.example/cart";
    if (!InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION) || !AgeSessionEndVersion()) {
        state.SkipWithError("no end of session");
        return;
    }
    {
        std::unique_ptr<inet::CookieStore> store = inet::CookieStore::ForProfile();
        if (!store || !store->SetCookie(url, u"id=1", inet::CookieSource::kResponseHeader)) {
            state.SkipWithError("no cookie store");
            return;
        }
    }
    for (auto _ : state) {
        std::unique_ptr<inet::CookieStore> store = inet::CookieStore::ForProfile();
        std::optional<std::u16string> text = store ? store->CookieText(url) : std::nullopt;
        if (!text || *text != u"id=1") {
            state.SkipWithError("lookup failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void InetSessionEach(benchmark::State& state) {
    Fixture fixture;
    const ProcessCost cost;
    for (auto _ : state) {
        test::CallbackLog log;
        HINTERNET session = OpenSession(log);
        test::FetchResult result = test::Fetch(session, log, fixture.server.HostText(),
                                               "/small.htm", {.flags = kBrowserFlags});
        if (!InternetCloseHandle(session) || !result.ok || result.body.size() != kBodySize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    cost.Report(state);
    state.SetItemsProcessed(state.iterations());
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

bool CurlFetch(CURL* easy, const std::string& url, std::string& body) {
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    return curl_easy_perform(easy) == CURLE_OK && body.size() == kBodySize;
}

void CurlEasyEach(benchmark::State& state) {
    Fixture fixture;
    const std::string url = fixture.server.Url("/small.htm");
    std::string body;
    const ProcessCost cost;
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        bool ok = easy && CurlFetch(easy, url, body);
        curl_easy_cleanup(easy);
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
    }
    cost.Report(state);
    state.SetItemsProcessed(state.iterations());
}

void CurlEasyReused(benchmark::State& state) {
    Fixture fixture;
    const std::string url = fixture.server.Url("/small.htm");
    std::string body;
    CURL* easy = curl_easy_init();
    const ProcessCost cost;
    for (auto _ : state) {
        if (!easy || !CurlFetch(easy, url, body)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    cost.Report(state);
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(InetSharedSession)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(InetSharedSessionNoCacheWrite)
    ->Iterations(kRequests)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(InetSessionEach)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CurlEasyEach)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CurlEasyReused)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(InetSharedSessionCookies)
    ->Iterations(kRequests)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(CookieLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumexo
