#include "platform/base/trace_log.h"

#include <gtest/gtest.h>
#include <cstdio>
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
    // The environment is read when the log is first used in a process, so the lines are
    // written by a process of their own that has not traced before (the whole test binary may
    // already have traced in this one). It shows what its file holds on its error output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::TempProfile profile;
            const std::string path = profile.path() + "/trace.log";
            ::setenv(kEnvTraceLog, path.c_str(), 1);
            Trace(u"first %d", 1);
            Trace(u"second %d", 2);
            TraceLog::Instance().Close();
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::fputs(("file:" + text.str()).c_str(), stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "file:.* first 1\n.* second 2\n");
}

}  // namespace
}  // namespace lumexo
