// The speed test over loopback servers and proxies: the URL split, results by what the proxy
// does, the two-at-a-time tick, removal and aborting while tests run, and the reference copy.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "proxy/http/download_buffer.h"
#include "proxy/proxy_manager.h"
#include "proxy/test_page_url.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

// Polls `done` every 20 ms for at most `limit`; the answer of the last poll.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Finished(const ProxyC* entry) {
    return WaitFor([entry] { return entry->GetState() != kRunning; });
}

TEST(TestPageUrlTest, Split) {
    const struct {
        std::u16string_view url;
        bool ok;
        std::u16string_view host;
        std::u16string_view path;
    } kCases[] = {
        {u"http://example.com/dir/page.htm?x=1", true, u"example.com", u"dir/page.htm"},
        {u"HTTPS://Example.com/a", true, u"Example.com", u"a"},
        {u"http://127.0.0.1:8080/p", true, u"127.0.0.1:8080", u"p"},
        {u"http://example.com", true, u"example.com", u""},
        {u"http://example.com/", true, u"example.com", u""},
        {u"ftp://example.com/a", false, u"", u""},
        {u"http:///a", false, u"", u""},
        {u"example.com/a", false, u"", u""},
    };
    for (const auto& c : kCases) {
        const auto split = SplitTestPageUrl(c.url);
        ASSERT_EQ(split.has_value(), c.ok) << Utf16ToUtf8(c.url);
        if (split) {
            EXPECT_EQ(split->host, c.host) << Utf16ToUtf8(c.url);
            EXPECT_EQ(split->path, c.path) << Utf16ToUtf8(c.url);
        }
    }
}

class SpeedTestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Route("/page.htm", {.generatedBodySize = 30000});
        page = Utf8ToUtf16(server.Url("/page.htm"));
    }
    static std::u16string Address(const HttpTestProxy& proxy) {
        return Utf8ToUtf16(proxy.HostText());
    }

    TempProfile profile;
    HttpTestServer server;
    std::u16string page;
};

TEST_F(SpeedTestTest, ResultsFollowWhatTheProxyDelivers) {
    HttpTestProxy good;
    HttpTestProxy altering;
    altering.alterBody = true;
    HttpTestProxy stalling;
    stalling.stallAfterHeaders = true;
    std::u16string refusing;
    {
        HttpTestProxy gone;
        refusing = Address(gone);
    }

    const struct {
        const char* name;
        std::u16string address;
        std::u16string page;
        ProxyTestState expected;
        std::u16string_view reason;
    } kCases[] = {
        {"a proxy that delivers the page", Address(good), page, kMeasured, u""},
        {"a proxy that alters the body", Address(altering), page, kFailed,
         u"content differs from the reference copy"},
        {"a proxy that stalls after the head", Address(stalling), page, kFailed, u"timed out"},
        {"a proxy that cannot be reached", refusing, page, kFailed, u"proxy cannot be reached"},
        {"a page that is not http", Address(good), u"ftp://127.0.0.1/page.htm", kFailed,
         u"test page is not an http URL"},
        // Only the bytes count, not the HTTP status: the same error page both ways passes.
        {"an error page that arrives unaltered", Address(good),
         Utf8ToUtf16(server.Url("/none.htm")), kMeasured, u""},
    };
    for (const auto& c : kCases) {
        ProxyManagerC manager;
        ProxyC* entry = manager.AddProxy(c.address, 0);
        ASSERT_EQ(entry->StartTest(c.page, 2), 0) << c.name;
        ASSERT_TRUE(Finished(entry)) << c.name;
        EXPECT_EQ(entry->GetState(), c.expected) << c.name;
        EXPECT_EQ(entry->GetSpeed() > 0, c.expected == kMeasured) << c.name;
        EXPECT_EQ(entry->LastOutcome().failure, c.reason) << c.name;
    }
}

TEST_F(SpeedTestTest, APageDeliveredAtOnceStillMeasuresASpeed) {
    // A small page arrives between two passes of the monitor; its transfer is still counted.
    server.Route("/small.htm", {.body = "<html>small</html>"});
    HttpTestProxy proxy;
    ProxyManagerC manager;
    ProxyC* entry = manager.AddProxy(Address(proxy), 0);
    entry->StartTest(Utf8ToUtf16(server.Url("/small.htm")), 5);
    ASSERT_TRUE(Finished(entry));
    EXPECT_EQ(entry->GetState(), kMeasured);
    EXPECT_GT(entry->GetSpeed(), 0.0);
}

TEST_F(SpeedTestTest, TheReferenceCopyIsFetchedOnceForAllTests) {
    HttpTestProxy first;
    HttpTestProxy second;
    ProxyManagerC manager;
    ProxyC* a = manager.AddProxy(Address(first), 0);
    ProxyC* b = manager.AddProxy(Address(second), 0);
    a->StartTest(page, 5);
    b->StartTest(page, 5);
    ASSERT_TRUE(Finished(a));
    ASSERT_TRUE(Finished(b));
    a->StartTest(page, 5);
    ASSERT_TRUE(Finished(a));
    EXPECT_EQ(a->GetState(), kMeasured);
    EXPECT_EQ(b->GetState(), kMeasured);
    // Three through the proxies, one without.
    EXPECT_EQ(server.RequestCount(), 4);
    EXPECT_EQ(first.RequestCount() + second.RequestCount(), 3);
}

TEST_F(SpeedTestTest, APageWithoutAReferenceCopyFails) {
    int closedPort = 0;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    const std::u16string closed =
        Utf8ToUtf16("http://127.0.0.1:" + std::to_string(closedPort) + "/page.htm");
    EXPECT_EQ(ProxyManagerC::FetchReference(2, closed), nullptr);
    EXPECT_EQ(ProxyManagerC::FetchReference(2, u"ftp://127.0.0.1/page.htm"), nullptr);

    DownloadBuffer* reference = ProxyManagerC::FetchReference(5, page);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->Size(), 30000);
    reference->Release();

    // A download compared with a page whose copy cannot be fetched does not match.
    ProxyManagerC manager;
    RefPtr<DownloadBuffer> download = MakeRef<DownloadBuffer>(1024);
    EXPECT_TRUE(download->Append("x", 1));
    EXPECT_EQ(manager.CompareWithReference(closed, 2, download.Get()),
              ReferenceComparison::kNoReference);
    EXPECT_EQ(manager.CompareWithReference(page, 5, download.Get()), ReferenceComparison::kDiffers);
}

// The peak resident memory of this process in KiB (VmHWM), after `reset` starts it anew.
long long PeakResidentKb(bool reset) {
    if (reset)
        std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6));
    }
    return -1;
}

TEST_F(SpeedTestTest, ALargePageIsComparedInPiecesFromItsFile) {
    // Far past the buffers' memory limit, and large enough that reading both bodies whole
    // would show in the process's peak memory.
    constexpr int kSize = 48 << 20;
    server.Route("/large.htm", {.generatedBodySize = kSize});
    const std::u16string large = Utf8ToUtf16(server.Url("/large.htm"));
    ProxyManagerC manager;
    // The first comparison fetches the reference copy (and differs in size).
    RefPtr<DownloadBuffer> tiny = MakeRef<DownloadBuffer>(1024);
    ASSERT_TRUE(tiny->Append("x", 1));
    ASSERT_EQ(manager.CompareWithReference(large, 30, tiny.Get()), ReferenceComparison::kDiffers);

    // Downloads built piece by piece, the same as the page or with only its last byte changed.
    auto download = [](bool alterLastByte) {
        RefPtr<DownloadBuffer> buffer = MakeRef<DownloadBuffer>(1024);
        constexpr int kPiece = 1 << 20;
        for (int offset = 0; offset < kSize; offset += kPiece) {
            std::string piece = HttpTestServer::PatternSlice(static_cast<size_t>(offset), kPiece);
            if (alterLastByte && offset + kPiece == kSize)
                piece.back() = piece.back() == 'X' ? 'Y' : 'X';
            EXPECT_TRUE(buffer->Append(piece.data(), kPiece));
        }
        return buffer;
    };
    const struct {
        const char* name;
        bool alterLastByte;
        ReferenceComparison expected;
    } kCases[] = {
        {"the same bytes", false, ReferenceComparison::kSame},
        {"only the last byte differs", true, ReferenceComparison::kDiffers},
    };
    for (const auto& c : kCases) {
        RefPtr<DownloadBuffer> body = download(c.alterLastByte);
        ASSERT_EQ(body->Size(), kSize) << c.name;
        EXPECT_FALSE(body->TempFilePath().empty()) << c.name;
        const long long before = PeakResidentKb(true);
        EXPECT_EQ(manager.CompareWithReference(large, 30, body.Get()), c.expected) << c.name;
        // Two bodies read whole would add 96 MB; pieces add next to nothing.
        EXPECT_LT(PeakResidentKb(false) - before, 8 * 1024) << c.name;
    }
}

TEST_F(SpeedTestTest, StartingIsRefusedForRunningAndRemovedEntries) {
    HttpTestProxy stalling;
    stalling.stallAfterHeaders = true;
    ProxyManagerC manager;
    ProxyC* entry = manager.AddProxy(Address(stalling), 0);
    ProxyC* removed = manager.AddProxy(u"removed:1", 0);
    removed->SetRemoval(kRemoved);

    EXPECT_EQ(removed->StartTest(page, 5), kRemoved);
    EXPECT_EQ(removed->GetState(), kUntested);

    EXPECT_EQ(entry->StartTest(page, 30), 0);
    EXPECT_EQ(entry->GetState(), kRunning);
    EXPECT_EQ(entry->StartTest(page, 30), 0);
    ASSERT_TRUE(WaitFor([&] { return stalling.RequestCount() >= 1; }));
    // A running entry cannot be removed.
    entry->SetRemoval(kRemoved);
    EXPECT_EQ(entry->GetRemoval(), kLive);

    // Aborting while the test waits for data ends it Failed.
    ASSERT_TRUE(WaitFor([&] {
        entry->AbortTest();
        return entry->GetState() != kRunning;
    }));
    EXPECT_EQ(entry->GetState(), kFailed);
    EXPECT_EQ(stalling.RequestCount(), 1) << "the second start sent nothing";
}

TEST_F(SpeedTestTest, AZeroTimeoutFailsAPageThatDoesNotArriveAtOnce) {
    server.Route("/slow.htm", {.generatedBodySize = 20000, .bytesPerSecond = 20000});
    HttpTestProxy proxy;
    ProxyManagerC manager;
    ProxyC* entry = manager.AddProxy(Address(proxy), 0);
    entry->StartTest(Utf8ToUtf16(server.Url("/slow.htm")), 0);
    ASSERT_TRUE(Finished(entry));
    EXPECT_EQ(entry->GetState(), kFailed);
}

TEST_F(SpeedTestTest, TestAllStartsTwoPerTickAndOnlyWhileFewerThanTwoRun) {
    std::vector<std::unique_ptr<HttpTestProxy>> stalling;
    ProxyManagerC manager;
    std::vector<ProxyC*> entries;
    for (int i = 0; i < 5; ++i) {
        stalling.push_back(std::make_unique<HttpTestProxy>());
        stalling.back()->stallAfterHeaders = true;
        entries.push_back(manager.AddProxy(Address(*stalling.back()), 0));
    }
    manager.TestAll(page, 30);
    for (ProxyC* entry : entries)
        EXPECT_EQ(entry->GetState(), kQueued);

    auto countIn = [&](ProxyTestState state) {
        int n = 0;
        for (ProxyC* entry : entries)
            n += entry->GetState() == state;
        return n;
    };
    manager.Tick(nullptr);
    EXPECT_EQ(countIn(kRunning), 2);
    EXPECT_EQ(countIn(kQueued), 3);
    EXPECT_EQ(entries[0]->GetState(), kRunning);
    EXPECT_EQ(entries[1]->GetState(), kRunning);
    manager.Tick(nullptr);
    EXPECT_EQ(countIn(kRunning), 2) << "no slot was free";

    // Delete All while tests run: the running entries stay listed.
    for (int i = 0; i < manager.Count(); ++i)
        manager.At(i)->SetRemoval(kRemoved);
    EXPECT_EQ(entries[0]->GetRemoval(), kLive);
    EXPECT_EQ(entries[1]->GetRemoval(), kLive);
    EXPECT_EQ(entries[2]->GetRemoval(), kRemoved);

    entries[0]->AbortTest();
    ASSERT_TRUE(WaitFor([&] {
        entries[0]->AbortTest();
        return entries[0]->GetState() == kFailed;
    }));
    // Removed entries are not started, even queued ones.
    manager.Tick(nullptr);
    EXPECT_EQ(countIn(kRunning), 1);
    EXPECT_EQ(entries[0]->GetRemoval(), kLive) << "still listed after its test";

    // Revived, the queued ones run again two at a time.
    for (int i = 2; i < 5; ++i)
        manager.AddProxy(entries[static_cast<size_t>(i)]->GetAddress(), 0);
    manager.TestAll(page, 30);
    manager.Tick(nullptr);
    EXPECT_EQ(countIn(kRunning), 2);
    for (ProxyC* entry : entries) {
        WaitFor([entry] {
            entry->AbortTest();
            return entry->GetState() != kRunning;
        });
    }
}

TEST_F(SpeedTestTest, TickTellsWatchersAndRedrawsTheCellsOfChangedEntries) {
    struct Cells final : ProxyPageCellsI {
        void RedrawSpeedCell(IWebBrowser2*, const ProxyC& entry) override {
            redrawn.push_back(entry.Handle());
        }
        void RedrawEnableCell(IWebBrowser2*, ProxyC&) override {}
        std::vector<int> redrawn;
    } cells;
    struct Watcher final : ProxyWatcherI {
        void OnListChanged() override { ++changes; }
        void OnCurrentProxyChanged() override {}
        int changes = 0;
    } watcher;
    HttpTestProxy proxy;
    ProxyManagerC manager;
    manager.SetPageCells(&cells);
    ProxyC* a = manager.AddProxy(Address(proxy), 0);
    manager.AddProxy(u"untouched:1", 0);
    manager.AddWatcher(&watcher);

    manager.Tick(nullptr);
    EXPECT_TRUE(cells.redrawn.empty());
    EXPECT_EQ(watcher.changes, 0);

    a->StartTest(page, 5);
    ASSERT_TRUE(Finished(a));
    manager.Tick(nullptr);
    EXPECT_EQ(cells.redrawn, std::vector<int>{a->Handle()});
    EXPECT_EQ(watcher.changes, 1);
    manager.RemoveWatcher(&watcher);
}

TEST_F(SpeedTestTest, DestroyingTheManagerWaitsForRunningTests) {
    server.Route("/slow.htm", {.generatedBodySize = 8000, .bytesPerSecond = 16000});
    HttpTestProxy proxy;
    ProxyC* entry = nullptr;
    {
        ProxyManagerC manager;
        entry = manager.AddProxy(Address(proxy), 0);
        entry->StartTest(Utf8ToUtf16(server.Url("/slow.htm")), 10);
        EXPECT_EQ(entry->GetState(), kRunning);
    }
    // The test thread finished with its entry; both are gone without a fault.
    EXPECT_EQ(proxy.RequestCount(), 1);
}

}  // namespace
}  // namespace lumexo::test
