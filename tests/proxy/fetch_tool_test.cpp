// lumexo-fetch as a real process against the loopback server and proxy.

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace lumexo::test
