// lumexo-fetch as a real process against the loopback server and proxy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/support/child_process.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

class FetchToolTest : public ::testing::Test {
  protected:
    ProgramResult Fetch(const std::vector<std::string>& arguments) {
        return RunProgram("lumexo-fetch", arguments, {{"LUMEXO_HOME", m_profile.path()}});
    }
    TempProfile m_profile;
    HttpTestServer m_server;
};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

const std::regex kSucceeded("^status=0 http=200 bytes=[0-9]+ kbps=[0-9]+\\.[0-9]\n$");

TEST_F(FetchToolTest, DownloadsDirectlyAndThroughAProxy) {
    const std::string kBody = HttpTestServer::PatternBody(4000);
    m_server.Route("/test.htm", {.body = kBody});
    HttpTestProxy proxy;
    std::string out = m_profile.path() + "/out.htm";
    struct {
        std::vector<std::string> arguments;
        int expectedRequestsAtProxy;
    } kCases[] = {
        {{"--output", out, m_server.Url("/test.htm")}, 0},
        {{"--proxy", proxy.HostText(), "--output", out, m_server.Url("/test.htm")}, 1},
    };
    for (const auto& c : kCases) {
        ProgramResult result = Fetch(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_TRUE(std::regex_search(
            result.output, std::regex("^status=0 http=200 bytes=4000 kbps=[0-9]+\\.[0-9]\n$")))
            << result.output;
        std::ifstream file(out, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(written, kBody);
        EXPECT_EQ(proxy.RequestCount(), c.expectedRequestsAtProxy);
    }
}

TEST_F(FetchToolTest, TraceLinesAndFailures) {
    m_server.Route("/test.htm", {.body = "hello"});
    ProgramResult traced = Fetch({"--trace", m_server.Url("/test.htm")});
    EXPECT_EQ(traced.exitCode, 0);
    EXPECT_NE(traced.output.find("Requesting     : " + m_server.HostText() + "/test.htm\n"),
              std::string::npos)
        << traced.output;
    EXPECT_NE(traced.output.find("-->Completed   : "), std::string::npos) << traced.output;

    m_server.Route("/silent.htm", {.neverAnswer = true});
    ProgramResult silent = Fetch({"--timeout", "1", m_server.Url("/silent.htm")});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_TRUE(std::regex_search(silent.output, std::regex("^status=[1-9][0-9]* http=0 bytes=0")))
        << silent.output;
}

TEST_F(FetchToolTest, BadUsageExitsWithTwo) {
    const std::vector<std::vector<std::string>> kBad = {
        {},
        {"ftp://127.0.0.1/x"},
        {"--timeout", "0", "http://127.0.0.1/"},
        {"--timeout", "abc", "http://127.0.0.1/"},
        {"--proxy", "nocolon", "http://127.0.0.1/"},
        {"--output"},
        {"--bogus", "http://127.0.0.1/"},
        {"http://127.0.0.1/a", "http://127.0.0.1/b"},
    };
    for (const auto& arguments : kBad) {
        ProgramResult result = Fetch(arguments);
        EXPECT_EQ(result.exitCode, 2) << (arguments.empty() ? "(none)" : arguments[0]);
        EXPECT_NE(result.errors.find("usage: lumexo-fetch"), std::string::npos);
    }
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's shadow memory comes on top of every byte the program touches, the receive
// queue's megabytes included, by an amount that varies from run to run: the peaks say nothing
// about the body there.
constexpr bool kPeaksTellTheBodysMemory = false;
#else
constexpr bool kPeaksTellTheBodysMemory = true;
#endif

// The body is moved into place from its temporary file, never gathered in memory: a fetch of
// 40 MB peaks at nearly the memory of a fetch of 1 MB (the receive queue's few megabytes
// apart), where gathering the body would add twice its size or more.
TEST_F(FetchToolTest, MemoryDoesNotGrowWithTheBody) {
    constexpr long long kSmall = 1 << 20;
    constexpr long long kLarge = 40 << 20;
    constexpr long kAllowedGrowthKb = 12 * 1024;
    m_server.Route("/small.bin", {.generatedBodySize = kSmall});
    m_server.Route("/large.bin", {.generatedBodySize = kLarge});
    const std::string out = m_profile.path() + "/out.bin";
    auto measured = [&](const std::string& path, long* peakKb) {
        return RunProgramMeasuringMemory("lumexo-fetch", {"--output", out, m_server.Url(path)},
                                         {{"LUMEXO_HOME", m_profile.path()}}, 60000, peakKb);
    };
    long smallKb = 0, largeKb = 0;
    ProgramResult small = measured("/small.bin", &smallKb);
    ASSERT_EQ(small.exitCode, 0) << small.errors;
    ProgramResult large = measured("/large.bin", &largeKb);
    ASSERT_EQ(large.exitCode, 0) << large.errors;
    EXPECT_EQ(std::filesystem::file_size(out), static_cast<std::uintmax_t>(kLarge));
    EXPECT_TRUE(ReadAll(out) == HttpTestServer::PatternBody(kLarge));
    ASSERT_GT(smallKb, 0);
    if (kPeaksTellTheBodysMemory) {
        EXPECT_LE(largeKb - smallKb, kAllowedGrowthKb)
            << "1 MB: " << smallKb << " KiB, 40 MB: " << largeKb << " KiB";
    }
    // Nothing of the body stays behind in the temporary folder.
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(m_profile.path() + "/Temp", error))
        EXPECT_FALSE(item.path().extension() == ".dpt") << item.path();
}

// The status line is printed whatever becomes of --output; a failed --output is reported on
// standard error with exit code 3. At low integrity --output may write only in the low
// folders, and a planted link there is replaced, never written through.
TEST_F(FetchToolTest, OutputObeysTheWritablePlacesAndItsFailureHasItsOwnExitCode) {
    const std::string kBody = HttpTestServer::PatternBody(3000);
    m_server.Route("/page.htm", {.body = kBody});
    const std::string lowFolder = m_profile.path() + "/Temp/Low";
    std::filesystem::create_directories(lowFolder);
    const std::string outside = m_profile.path() + "/outside.htm";
    std::ofstream(outside) << "keep me";
    const std::string planted = lowFolder + "/planted.htm";
    std::filesystem::create_symlink(outside, planted);
    struct {
        const char* label;
        const char* integrity;
        std::string output;
        int exitCode;
        std::string written;  // where the body must be found ("" = nowhere)
    } kCases[] = {
        {"medium, a writable file", "medium", m_profile.path() + "/ok.htm", 0,
         m_profile.path() + "/ok.htm"},
        {"medium, a missing folder", "medium", m_profile.path() + "/no/such/x.htm", 3, ""},
        {"low, the profile root", "low", m_profile.path() + "/low-root.htm", 3, ""},
        {"low, the low temporary folder", "low", lowFolder + "/fine.htm", 0,
         lowFolder + "/fine.htm"},
        {"low, a planted link", "low", planted, 0, planted},
    };
    for (const auto& c : kCases) {
        ProgramResult result =
            RunProgram("lumexo-fetch", {"--output", c.output, m_server.Url("/page.htm")},
                       {{"LUMEXO_HOME", m_profile.path()}, {"LUMEXO_INTEGRITY", c.integrity}});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label << ": " << result.errors;
        EXPECT_TRUE(std::regex_search(result.output, kSucceeded))
            << c.label << ": " << result.output;
        if (c.exitCode == 3) {
            EXPECT_NE(result.errors.find("lumexo-fetch: cannot write " + c.output),
                      std::string::npos)
                << c.label << ": " << result.errors;
            EXPECT_FALSE(std::filesystem::exists(c.output)) << c.label;
        }
        if (!c.written.empty()) {
            struct stat info {};
            ASSERT_EQ(::lstat(c.written.c_str(), &info), 0) << c.label;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << c.label;
            EXPECT_EQ(ReadAll(c.written), kBody) << c.label;
        }
    }
    EXPECT_EQ(ReadAll(outside), "keep me");
}

// A killed download leaves its body file in the temporary folder and its partial file in the
// cache folder, both unlocked (the kernel let their locks go). The next process that downloads
// removes them; files still locked by a live process, files changed a moment ago, files of
// other names and files the cache index names are left alone.
TEST_F(FetchToolTest, LeftoversOfAKilledDownloadAreSweptAtTheNextStart) {
    m_server.Route("/page.htm", {.body = "cached"});
    m_server.Route("/next.htm", {.body = "next"});
    ASSERT_EQ(Fetch({m_server.Url("/page.htm")}).exitCode, 0);
    const std::string temp = m_profile.path() + "/Temp";
    const std::string cache = m_profile.path() + "/cache";
    std::vector<std::string> indexed;
    for (const auto& item : std::filesystem::directory_iterator(cache))
        indexed.push_back(item.path().string());
    ASSERT_EQ(indexed.size(), 1u);

    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    struct {
        const char* label;
        std::string path;
        bool aged;
        bool locked;
        bool swept;
    } kCases[] = {
        {"killed body file", temp + "/tmp00001.999.dpt", true, false, true},
        {"killed partial cache file", cache + "/page[7].htm", true, false, true},
        {"body file of a live download", temp + "/tmp00002.999.dpt", true, true, false},
        {"body file just written", temp + "/tmp00003.999.dpt", false, false, false},
        {"another program's file", temp + "/notes.txt", true, false, false},
        {"the indexed entry's file", indexed[0], true, false, false},
    };
    std::vector<int> locks;
    for (const auto& c : kCases) {
        if (c.path != indexed[0])
            std::ofstream(c.path) << "partial";
        if (c.aged)
            std::filesystem::last_write_time(c.path, old);
        if (c.locked) {
            int fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0) << c.label;
            locks.push_back(fd);
        }
    }
    ASSERT_EQ(Fetch({m_server.Url("/next.htm")}).exitCode, 0);
    for (const auto& c : kCases)
        EXPECT_EQ(std::filesystem::exists(c.path), !c.swept) << c.label;
    for (int fd : locks)
        ::close(fd);
}

}  // namespace
}  // namespace lumexo::test
