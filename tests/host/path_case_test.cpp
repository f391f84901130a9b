// Paths found without case, as the file and res protocols need them.
#include <gtest/gtest.h>

#include "host/engine/path_case.h"

namespace lumexo::host {
namespace {

TEST(PathCaseTest, FindsTheSpellingOnDisk) {
    const std::string data = LUMEXO_HOST_TEST_DATA;
    const struct {
        std::string asked;
        std::optional<std::string> expected;
    } kCases[] = {
        {data + "/CaseDir/Mixed.HTM", data + "/CaseDir/Mixed.HTM"},
        {data + "/casedir/mixed.htm", data + "/CaseDir/Mixed.HTM"},
        {data + "/CASEDIR/Mixed.htm", data + "/CaseDir/Mixed.HTM"},
        {data + "//casedir//mixed.htm", data + "/CaseDir/Mixed.HTM"},
        {data + "/casedir/missing.htm", std::nullopt},
        {data + "/nodir/mixed.htm", std::nullopt},
        {"relative/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ResolvePathIgnoringCase(c.asked), c.expected) << c.asked;
}

}  // namespace
}  // namespace lumexo::host
