// The broker program's commands, each through a real broker process started by the real
// client, which reads its exit code.

#include <sys/stat.h>

#include "broker/client/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/inet/proxy_settings.h"
#include "platform/registry/registry.h"
#include "platform/system/recycle_bin.h"
#include "platform/urlmon/zone_manager.h"
#include "tests/broker/broker_fixture.h"

namespace lumexo::test {
namespace {

class BrokerProgramTest : public BrokerFixture {
  protected:
    void SetUp() override { RegisterRealBroker(); }

    int Call(const std::string& parameters) { return CallBroker(kBrokerId, U16(parameters)); }

    std::string Quoted(const std::string& name) { return "\"" + ProfilePath(name) + "\""; }
};

DWORD ZonePolicy(DWORD action) {
    DWORD policy = 0;
    InternetZoneManager zones;
    EXPECT_EQ(zones.GetZoneActionPolicy(URLZONE_INTERNET, action, &policy, sizeof policy,
                                        URLZONEREG_DEFAULT),
              S_OK);
    return policy;
}

TEST_F(BrokerProgramTest, FileCommands) {
    WriteText(ProfilePath("source"), "new");
    WriteText(ProfilePath("target"), "old");
    EXPECT_EQ(Call("-copy " + Quoted("source") + " " + Quoted("target")), 0);
    EXPECT_EQ(ReadText(ProfilePath("target")), "new");
    EXPECT_TRUE(PathExists(ProfilePath("source")));

    // A move replaces an existing target.
    WriteText(ProfilePath("target"), "old");
    WriteText(ProfilePath("source"), "moved");
    EXPECT_EQ(Call("-move " + Quoted("source") + " " + Quoted("target")), 0);
    EXPECT_EQ(ReadText(ProfilePath("target")), "moved");
    EXPECT_FALSE(PathExists(ProfilePath("source")));

    // A target that cannot be deleted (a folder) fails the move; the source stays.
    WriteText(ProfilePath("source"), "stays");
    ASSERT_EQ(::mkdir(ProfilePath("folder").c_str(), 0700), 0);
    EXPECT_EQ(Call("-move " + Quoted("source") + " " + Quoted("folder")), -1);
    EXPECT_EQ(ReadText(ProfilePath("source")), "stays");

    // Nested folders are created, parents first.
    EXPECT_EQ(Call("-mkdir " + Quoted("a/b/c/")), 0);
    struct stat st;
    EXPECT_EQ(::stat(ProfilePath("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(Call("-mkdir " + Quoted("a/b/c")), 0);  // existing: success

    EXPECT_EQ(Call("-remove " + Quoted("a")), -1);  // not empty
    EXPECT_EQ(Call("-remove " + Quoted("a/b/c")), 0);
    EXPECT_FALSE(PathExists(ProfilePath("a/b/c")));

    EXPECT_EQ(Call("-delete " + Quoted("source")), 0);
    EXPECT_FALSE(PathExists(ProfilePath("source")));
    EXPECT_EQ(Call("-delete " + Quoted("source")), -1);  // already gone

    WriteText(ProfilePath("trash-me"), "x");
    EXPECT_EQ(Call("-recycle " + Quoted("trash-me")), 0);
    EXPECT_FALSE(PathExists(ProfilePath("trash-me")));
    std::vector<RecycledItem> bin = ListRecycleBin();
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(U8(bin[0].originalPath), ProfilePath("trash-me"));
    EXPECT_EQ(ReadText(U8(bin[0].storedPath)), "x");
    EXPECT_EQ(Call("-recycle " + Quoted("trash-me")), -1);
}

TEST_F(BrokerProgramTest, RegistryCommands) {
    const std::u16string kKey = u"Software\\Orvane\\Test";
    struct {
        std::string parameters;
        int exitCode;
        std::u16string value;  // the value checked afterwards
        DWORD expectedDword;   // for REG_DWORD values
        std::u16string expectedText;
        bool expectPresent;
    } kCases[] = {
        {R"(-regsavestring "Software\Orvane\Test" "Text" "hello world")", 0, u"Text", 0,
         u"hello world", true},
        {R"(-regsaveint "Software\Orvane\Test" "Number" "12abc")", 0, u"Number", 12, u"", true},
        {R"(-regsaveint "Software\Orvane\Test" "Zero" "abc")", 0, u"Zero", 0, u"", true},
        {R"(-regsaveint "Software\Orvane\Test" "Negative" "-1")", 0, u"Negative", 0xFFFFFFFF, u"",
         true},
        {R"(-regdelete "Software\Orvane\Test" "Text")", 0, u"Text", 0, u"", false},
        // A value that is not there still counts as deleted; a missing key does not.
        {R"(-regdelete "Software\Orvane\Test" "Never")", 0, u"Never", 0, u"", false},
        {R"(-regdelete "Software\Orvane\Missing" "Text")", -1, u"Text", 0, u"", false},
        {R"(-regsavestring "Software\Orvane\Test" "Text")", -1, u"Text", 0, u"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(Call(c.parameters), c.exitCode);
        std::vector<std::uint8_t> data = ReadRegistryData(HKEY_CURRENT_USER, kKey, c.value);
        EXPECT_EQ(!data.empty(), c.expectPresent);
        if (!c.expectPresent)
            continue;
        if (!c.expectedText.empty())
            EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, c.value), c.expectedText);
        else
            EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kKey, c.value), c.expectedDword);
    }
}

TEST_F(BrokerProgramTest, ProxyCommands) {
    auto query = [] {
        PerConnOptionList list{u"",
                               {{INTERNET_PER_CONN_FLAGS, 0, {}},
                                {INTERNET_PER_CONN_PROXY_SERVER, 0, {}},
                                {INTERNET_PER_CONN_PROXY_BYPASS, 0, {}}}};
        EXPECT_TRUE(QueryPerConnectionOptions(list));
        return list;
    };
    // An existing bypass list stays as it is.
    ASSERT_TRUE(SetPerConnectionOptions(
        {u"", {{INTERNET_PER_CONN_PROXY_BYPASS, 0, std::u16string(u"<local>")}}}));

    EXPECT_EQ(Call(R"(-proxy "127.0.0.1:3128")"), 0);
    PerConnOptionList set = query();
    EXPECT_EQ(set.options[0].number, PROXY_TYPE_PROXY | PROXY_TYPE_DIRECT);
    EXPECT_EQ(set.options[1].text.value_or(u"?"), u"127.0.0.1:3128");
    EXPECT_EQ(set.options[2].text.value_or(u"?"), u"<local>");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable"), 1u);

    EXPECT_EQ(Call("-proxy"), -1);  // no address

    // The clear command ignores whatever follows it.
    EXPECT_EQ(Call("-proxyoff with further words"), 0);
    PerConnOptionList cleared = query();
    EXPECT_EQ(cleared.options[0].number & PROXY_TYPE_PROXY, 0u);
    EXPECT_EQ(cleared.options[1].text.value_or(u"?"), u"");
    EXPECT_EQ(cleared.options[2].text.value_or(u"?"), u"<local>");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable"), 0u);
}

TEST_F(BrokerProgramTest, ZonePolicyCommand) {
    // Both lists with a trailing comma: two pairs.
    EXPECT_EQ(Call(R"(-setzap "1201,1400," "0,0,")"), 0);
    EXPECT_EQ(ZonePolicy(1201), 0u);
    EXPECT_EQ(ZonePolicy(1400), 0u);

    // The policy list ends first: only the first pair.
    EXPECT_EQ(Call(R"(-setzap "1201,1400" "3")"), 0);
    EXPECT_EQ(ZonePolicy(1201), 3u);
    EXPECT_EQ(ZonePolicy(1400), 0u);

    // Actions are the numbers as written, in decimal.
    EXPECT_EQ(Call(R"(-setzap "6656," "1,")"), 0);  // 6656 = 0x1A00
    EXPECT_EQ(ZonePolicy(0x1A00), 1u);
    EXPECT_EQ(Call(R"(-setzap "6656,")"), -1);  // one list only
}

TEST_F(BrokerProgramTest, MalformedLinesFailWithMinusOne) {
    const char* kLines[] = {
        "",         " -delete \"x\"",    "-copyfoo \"a\" \"b\"", "-delete \"unclosed",
        "-nothing", "-copy \"only one\""};
    for (const char* line : kLines)
        EXPECT_EQ(Call(line), -1) << line;
}

TEST_F(BrokerProgramTest, CommandLineIsReadInTheAnsiCodePage) {
    // "é" survives (it is in the code page); the Cyrillic letter becomes "?".
    EXPECT_EQ(Call(R"(-regsavestring "Software\Orvane\Test" "Name" "caf)"
                   "\xc3\xa9 \xd0\x96\")"),
              0);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Orvane\\Test", u"Name"),
              u"caf\u00e9 ?");

    // The other commands run in the command program, which reads the line the same way.
    EXPECT_EQ(Call("-mkdir " + Quoted("caf\xc3\xa9 \xd0\x96")), 0);
    EXPECT_TRUE(PathExists(ProfilePath("caf\xc3\xa9 ?")));
    EXPECT_FALSE(PathExists(ProfilePath("caf\xc3\xa9 \xd0\x96")));
}

// "-move" loses nothing and follows no link: a link planted as source or target is refused
// and left as it is, and a move of a file onto itself (under any spelling) keeps the file.
TEST_F(BrokerProgramTest, MoveRefusesLinksAndKeepsAFileMovedOntoItself) {
    ASSERT_EQ(::mkdir(ProfilePath("dir").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(ProfilePath("dir/sub").c_str(), 0700), 0);
    const std::string victim = ProfilePath("victim");
    struct {
        const char* label;
        const char* source;
        const char* target;
        const char* link;  // made a symbolic link to the victim before the move
        const char* hard;  // made a second name of the victim before the move
        int exitCode;
        const char* keeps;  // this file holds "mine" after the move
    } kCases[] = {
        {"the source is a symbolic link", "dir/s", "dir/t", "dir/s", nullptr, -1, "dir/t"},
        {"the target is a symbolic link", "dir/s", "dir/t", "dir/t", nullptr, -1, "dir/s"},
        {"the source has another name", "dir/s", "dir/t", nullptr, "dir/s", -1, "dir/t"},
        {"the same name", "dir/x", "dir/x", nullptr, nullptr, 0, "dir/x"},
        {"a dot in the path", "dir/x", "dir/./x", nullptr, nullptr, 0, "dir/x"},
        {"a dot-dot in the path", "dir/x", "dir/sub/../x", nullptr, nullptr, 0, "dir/x"},
        {"the same file under two names", "dir/x", "dir/sub/../../dir/x", nullptr, nullptr, 0,
         "dir/x"},
    };
    for (const auto& c : kCases) {
        for (const char* name : {"dir/s", "dir/t", "dir/x"}) {
            ::unlink(ProfilePath(name).c_str());
            WriteText(ProfilePath(name), "mine");
        }
        WriteText(victim, "victim");
        if (c.link) {
            ::unlink(ProfilePath(c.link).c_str());
            ASSERT_EQ(::symlink(victim.c_str(), ProfilePath(c.link).c_str()), 0) << c.label;
        }
        if (c.hard) {
            ::unlink(ProfilePath(c.hard).c_str());
            ASSERT_EQ(::link(victim.c_str(), ProfilePath(c.hard).c_str()), 0) << c.label;
        }
        EXPECT_EQ(Call("-move " + Quoted(c.source) + " " + Quoted(c.target)), c.exitCode)
            << c.label;
        EXPECT_EQ(ReadText(ProfilePath(c.keeps)), "mine") << c.label;
        EXPECT_EQ(ReadText(victim), "victim") << c.label;
        struct stat st;
        if (c.link) {
            EXPECT_EQ(::lstat(ProfilePath(c.link).c_str(), &st), 0) << c.label;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.label << ": the link is left as it was";
        }
    }
}

// A name the ANSI conversion would change ("Ж" becomes "?") never reaches the broker's "-move":
// it would replace a file of another name.
TEST_F(BrokerProgramTest, MoveOfANameTheCodePageCannotCarryIsRefused) {
    ASSERT_TRUE(MakeDirectories(ProfilePath("Temp/Low"), 0700));
    WriteText(ProfilePath("Temp/Low/tmp.xml"), "new");
    WriteText(ProfilePath("opts?.xml"), "unrelated");
    BecomeLowIntegrity();
    EXPECT_FALSE(MoveFileBrokered(U16(ProfilePath("Temp/Low/tmp.xml")),
                                  U16(ProfilePath("opts")) + u"\u0416.xml", kBrokerId));
    EXPECT_EQ(ReadText(ProfilePath("opts?.xml")), "unrelated");
    EXPECT_EQ(ReadText(ProfilePath("Temp/Low/tmp.xml")), "new");
    // A name inside the code page still moves.
    EXPECT_TRUE(MoveFileBrokered(U16(ProfilePath("Temp/Low/tmp.xml")),
                                 U16(ProfilePath("caf\xc3\xa9.xml")), kBrokerId));
    EXPECT_EQ(ReadText(ProfilePath("caf\xc3\xa9.xml")), "new");
}

}  // namespace
}  // namespace lumexo::test
