#include "platform/base/trace_log.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

TEST(TraceLogTest, ClosedByDefaultAndLinesCarryTheTickCount) {
    TraceLog& log = TraceLog::Instance();
    ASSERT_FALSE(log.IsOpen()) << "nothing opens the log unless asked";
    std::vector<std::string> lines;
    Trace(u"dropped %s", u"while closed");
    log.OpenSink([&](std::string_view line) { lines.emplace_back(line); });
    Trace(u"PARSING HTML: %s", u"[NO URL]");
    Trace(u"%s %s", u"host", u"/path");
    log.Close();
    Trace(u"dropped again");
    ASSERT_EQ(lines.size(), 2u);
    const std::regex kLine("^ *[0-9]{1,10} PARSING HTML: \\[NO URL\\]\n$");
    EXPECT_TRUE(std::regex_match(lines[0], kLine)) << lines[0];
    EXPECT_EQ(lines[1].substr(9), "host /path\n");
}

TEST(TraceLogTest, OpensAFileNamedByTheEnvironment) {
    test::TempProfile profile;
    std::string path = profile.path() + "/trace.log";
    ::setenv(kEnvTraceLog, path.c_str(), 1);
    // The environment is read when the log is first used in this process.
    Trace(u"first %d", 1);
    Trace(u"second %d", 2);
    TraceLog::Instance().Close();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" first 1\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" second 2\n"), std::string::npos) << text.str();
    ::unsetenv(kEnvTraceLog);
}

}  // namespace
}  // namespace lumexo
