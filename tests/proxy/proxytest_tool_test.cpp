// lumexo-proxytest: reading the list, and the program run on loopback proxies.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "proxy/tool/proxy_test_run.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

class ProxyTestToolTest : public ::testing::Test {
  protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram("lumexo-proxytest", arguments, {{"LUMEXO_HOME", profile.path()}});
    }
    std::string WriteList(const std::string& text) {
        const std::string path = profile.path() + "/proxies.txt";
        std::ofstream(path) << text;
        return path;
    }
    TempProfile profile;
    HttpTestServer server;
};

TEST_F(ProxyTestToolTest, BadArgumentsExitWithTwo) {
    const std::string list = WriteList("a.example:80\n");
    const std::vector<std::vector<std::string>> kCases = {
        {list},
        {"--page", server.Url("/p")},
        {"--page", server.Url("/p"), "--parallel", "0", list},
        {"--page", server.Url("/p"), "--timeout", "x", list},
        {"--page", server.Url("/p"), "--sort", "name", list},
        {"--page", server.Url("/p"), "--bogus", list},
        {"--page", server.Url("/p"), profile.path() + "/missing.txt"},
    };
    for (const auto& arguments : kCases) {
        const ProgramResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.back() << "\n" << result.errors;
        EXPECT_TRUE(result.errors.find("usage: lumexo-proxytest") != std::string::npos ||
                    result.errors.find("cannot read") != std::string::npos)
            << result.errors;
    }
    // A list without one good line has nothing to test.
    const ProgramResult none = Run({"--page", server.Url("/p"), WriteList("# none\nbad\n")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.errors.find("skipped Line 2: \"bad\""), std::string::npos) << none.errors;
    EXPECT_NE(none.errors.find("holds no host:port address"), std::string::npos) << none.errors;

    const ProgramResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--parallel N"), std::string::npos);
}

TEST_F(ProxyTestToolTest, TestsEachProxyAndReportsATableOrJson) {
    server.Route("/page.htm", {.generatedBodySize = 40000});
    HttpTestProxy good;
    HttpTestProxy altering;
    altering.alterBody = true;
    HttpTestProxy stalling;
    stalling.stallAfterHeaders = true;
    const std::string list =
        WriteList("# three proxies\n" + stalling.HostText() + "\n" + altering.HostText() +
                  "\nnot a proxy\n" + good.HostText() + "\n" + good.HostText() + "\n");

    const ProgramResult table =
        Run({"--page", server.Url("/page.htm"), "--timeout", "2", "--sort", "speed", list});
    ASSERT_EQ(table.exitCode, 0) << table.errors;
    EXPECT_NE(table.errors.find("skipped Line 4: \"not a proxy\" is not a host:port address"),
              std::string::npos)
        << table.errors;
    EXPECT_NE(table.errors.find("tested 3/3, running 0, failed 2"), std::string::npos)
        << table.errors;
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(table.output);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }();
    ASSERT_EQ(lines.size(), 4u) << table.output;
    EXPECT_TRUE(std::regex_search(lines[0], std::regex("^ADDRESS +STATE +KB/S +BYTES +REASON$")))
        << lines[0];
    EXPECT_TRUE(std::regex_search(
        lines[1], std::regex("^" + good.HostText() + " +measured +[0-9]+\\.[0-9] +40000$")))
        << lines[1];
    EXPECT_TRUE(
        std::regex_search(lines[2] + lines[3], std::regex("failed +0\\.0 +40000  content differs")))
        << table.output;
    EXPECT_NE(table.output.find("timed out"), std::string::npos) << table.output;

    const ProgramResult json = Run({"--page", server.Url("/page.htm"), "--timeout", "2",
                                    "--parallel", "3", "--json", "--sort", "address", list});
    ASSERT_EQ(json.exitCode, 0) << json.errors;
    EXPECT_TRUE(std::regex_search(
        json.output, std::regex("\\{\"address\": \"" + good.HostText() +
                                "\", \"state\": \"measured\", \"kbps\": [0-9.]+, \"bytes\": "
                                "40000, \"reason\": null\\}")))
        << json.output;
    EXPECT_NE(json.output.find("\"reason\": \"content differs from the reference copy\""),
              std::string::npos);
    EXPECT_EQ(json.output.front(), '[');
}

}  // namespace
}  // namespace lumexo::test
