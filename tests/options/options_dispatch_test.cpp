// The options container: adding and finding options, the getters, and the dispatch of event
// URLs with its substring, case and prefix rules. No browser is needed for these paths.
#include <gtest/gtest.h>

#include "options/option_types.h"
#include "options/options.h"
#include "platform/base/win_types.h"
#include "platform/system/builtin_modules.h"
#include "tests/options/options_test_util.h"

namespace lumexo::test {
namespace {

constexpr std::u16string_view kModule = u"/opt/Orvane/Lumexo.dll";

class OptionsDispatchTest : public ProfileTest {
  protected:
    OptionsC options{std::u16string(kTestSubKey), std::u16string(kModule), u"proxies.htm"};
};

TEST_F(OptionsDispatchTest, EventUrlsAreDispatchedByTheSevenSteps) {
    options.AddOption(u"ProxyTimeOut", InFile::kNo, OptionType::kInt, OptionValueC(0),
                      LoadNow::kNo);
    const struct {
        const char16_t* url;
        bool handled;
        bool closed;
    } kCases[] = {
        {u"res:///opt/orvane/lumexo.dll/proxies.htm/OnFoo", true, false},
        {u"res:///opt/orvane/lumexo.dll/proxies.htm/OnOk", true, true},
        {u"res:///opt/Orvane/Lumexo.dll/proxies.htm%2FOnOk", true, true},
        // The raw URL must hold the page name as it is spelled, whatever lower-casing matches.
        {u"RES:///OPT/ORVANE/LUMEXO.DLL/PROXIES.HTM/ONOK", false, false},
        {u"res:///opt/orvane/lumexo.dll/proxies.htm", false, false},
        {u"res:///opt/orvane/lumexo.dll/proxies.htm/", true, false},
        {u"res:///opt/orvane/lumexo.dll/other.htm/OnOk", false, false},
        {u"res:///opt/orvane/lumexo.dll/other.htm/proxies.htm", false, false},
        {u"res:///opt/orvane/other.dll/proxies.htm/OnOk", false, false},
        {u"http://example.com/proxies.htm/OnOk", false, false},
        {u"res:///opt/orvane/lumexo.dll/proxies.html", false, false},
    };
    for (const auto& c : kCases) {
        bool closed = false;
        EXPECT_EQ(options.HandleEventUrl(nullptr, nullptr, CrackEventUrl(c.url), &closed,
                                         GoBackOnOk::kNo, std::nullopt),
                  c.handled)
            << U8(c.url);
        EXPECT_EQ(closed, c.closed) << U8(c.url);
    }
}

TEST_F(OptionsDispatchTest, OkCommitsTheOptionsAndCancelReloadsThem) {
    options.AddOption(u"ProxyTimeOut", InFile::kNo, OptionType::kInt, OptionValueC(0),
                      LoadNow::kNo);
    options.AddOption(u"ProxyTestPage", InFile::kNo, OptionType::kString,
                      OptionValueC(std::u16string()), LoadNow::kNo);
    options.FindOption(u"ProxyTimeOut")->GetValue().SetInt(30);
    options.FindOption(u"ProxyTestPage")->GetValue().SetString(u"http://127.0.0.1/");

    EXPECT_TRUE(options.HandleEventUrl(
        nullptr, nullptr, CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnOk"), nullptr,
        GoBackOnOk::kNo, std::nullopt));
    EXPECT_EQ(ReadStored(u"ProxyTimeOut")->data, Sz(u"30"));
    EXPECT_EQ(ReadStored(u"ProxyTestPage")->data, Sz(u"http://127.0.0.1/"));

    options.FindOption(u"ProxyTimeOut")->GetValue().SetInt(99);
    options.FindOption(u"ProxyTestPage")->GetValue().SetString(u"edited");
    EXPECT_TRUE(options.HandleEventUrl(
        nullptr, nullptr, CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnCancel"),
        nullptr, GoBackOnOk::kYes, std::nullopt));
    EXPECT_EQ(options.GetInt(u"ProxyTimeOut"), 30);
    EXPECT_EQ(options.GetString(u"ProxyTestPage"), u"http://127.0.0.1/");
}

// Every resolution of the per-user root asks the browser's frame module whether this process
// runs in Protected Mode; a counting stand-in of that question shows how often a walk over the
// options resolves the root.
int g_rootResolutions = 0;
HRESULT CountRootResolution(bool* isProtected) {
    ++g_rootResolutions;
    *isProtected = false;
    return S_OK;
}

TEST_F(OptionsDispatchTest, ARenderACommitAndACancelOpenTheKeyOnce) {
    options.AddOption(u"Timeout", InFile::kNo, OptionType::kInt, OptionValueC(5), LoadNow::kNo);
    options.AddOption(u"Page", InFile::kNo, OptionType::kString, OptionValueC(std::u16string()),
                      LoadNow::kNo);
    options.AddOption(u"Hosts", InFile::kNo, OptionType::kStringListDouble,
                      OptionValueC(StringList{u"a"}, StringList{u"b"}), LoadNow::kNo);
    BuiltinModule ieframe{u"ieframe.dll", {}};
    ieframe.exports["IEIsProtectedModeProcess"] = ExportAddress(&CountRootResolution);
    RegisterBuiltinModule(ieframe);

    g_rootResolutions = 0;
    options.CommitPage(nullptr);
    EXPECT_EQ(g_rootResolutions, 1) << "commit (four values)";
    EXPECT_EQ(ReadStored(u"Timeout")->data, Sz(u"5"));
    EXPECT_EQ(ReadStored(u"HostsOff")->data, std::u16string(u"b\0\0", 3));

    Store(u"Timeout", REG_SZ, Sz(u"7"));
    g_rootResolutions = 0;
    options.RenderPage(nullptr);
    EXPECT_EQ(g_rootResolutions, 1) << "render";
    EXPECT_EQ(options.GetInt(u"Timeout"), 7);

    Store(u"Timeout", REG_SZ, Sz(u"8"));
    g_rootResolutions = 0;
    EXPECT_TRUE(options.HandleEventUrl(
        nullptr, nullptr, CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnCancel"),
        nullptr, GoBackOnOk::kNo, std::nullopt));
    EXPECT_EQ(g_rootResolutions, 1) << "cancel";
    EXPECT_EQ(options.GetInt(u"Timeout"), 8);
    ResetBuiltinModules();
}

TEST_F(OptionsDispatchTest, IsOnPageIsAPlainPrefixTest) {
    const struct {
        const char16_t* url;
        bool onPage;
    } kCases[] = {
        {u"res:///opt/orvane/lumexo.dll/proxies.htm", true},
        {u"res:///opt/orvane/lumexo.dll/proxies.htm/OnOk", true},
        {u"res:///opt/orvane/lumexo.dll/proxies.html", true},
        {u"res:///opt/orvane/lumexo.dll/proxie.htm", false},
        {u"res:///opt/orvane/lumexo.dll/about.htm", false},
        {u"http://example.com/", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(options.IsOnPage(CrackEventUrl(c.url)), c.onPage) << U8(c.url);
}

TEST_F(OptionsDispatchTest, AddingLoadsFromTheRegistryAndReplacesByName) {
    Store(u"Timeout", REG_SZ, Sz(u"12"));
    OptionI* loaded = options.AddOption(u"Timeout", InFile::kNo, OptionType::kInt, OptionValueC(3),
                                        LoadNow::kYes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(options.GetInt(u"Timeout"), 12);
    options.AddOption(u"Missing", InFile::kNo, OptionType::kInt, OptionValueC(3), LoadNow::kYes);
    EXPECT_EQ(options.GetInt(u"Missing"), 3) << "a missing value keeps the default";
    options.AddOption(u"Unloaded", InFile::kNo, OptionType::kInt, OptionValueC(4), LoadNow::kNo);
    EXPECT_EQ(options.GetInt(u"Unloaded"), 4);

    OptionI* replacement = options.AddOption(u"Timeout", InFile::kNo, OptionType::kString,
                                             OptionValueC(std::u16string(u"s")), LoadNow::kNo);
    EXPECT_EQ(options.FindOption(u"Timeout"), replacement);
    EXPECT_EQ(options.GetString(u"Timeout"), u"s");

    EXPECT_EQ(options.AddOption(u"Bad", InFile::kNo, static_cast<OptionType>(8), OptionValueC(),
                                LoadNow::kNo),
              nullptr)
        << "the proxy list is never created by type id";
    EXPECT_EQ(options.AddOption(u"Bad", InFile::kNo, static_cast<OptionType>(-1), OptionValueC(),
                                LoadNow::kNo),
              nullptr);
    EXPECT_EQ(options.FindOption(u"Bad"), nullptr);
}

TEST_F(OptionsDispatchTest, GettersAnswerNeutralValuesForUnknownNames) {
    options.AddOption(u"Pair", InFile::kNo, OptionType::kStringListDouble,
                      OptionValueC(StringList{u"a"}, StringList{u"b"}), LoadNow::kNo);
    EXPECT_FALSE(options.GetBool(u"Nope"));
    EXPECT_EQ(options.GetInt(u"Nope"), 0);
    EXPECT_EQ(options.GetDouble(u"Nope"), 0.0);
    EXPECT_EQ(options.GetString(u"Nope"), u"");
    EXPECT_FALSE(options.GetList(u"Nope"));
    EXPECT_FALSE(options.GetOffList(u"Nope"));
    EXPECT_EQ(options.GetList(u"Pair"), StringList{u"a"});
    EXPECT_EQ(options.GetOffList(u"Pair"), StringList{u"b"});
    EXPECT_EQ(options.GetList(u"pair"), std::nullopt) << "names compare case-sensitively";
}

TEST_F(OptionsDispatchTest, CommitWithoutABrowserSavesEveryOptionInItsForm) {
    options.AddOption(u"B", InFile::kNo, OptionType::kBool, OptionValueC(true), LoadNow::kNo);
    options.AddOption(u"D", InFile::kNo, OptionType::kDouble, OptionValueC(2.26), LoadNow::kNo);
    options.AddOption(u"L", InFile::kNo, OptionType::kStringListSingle,
                      OptionValueC(CommaSeparated{u"a,,b"}), LoadNow::kNo);
    options.AddOption(u"R", InFile::kNo, OptionType::kRadio, OptionValueC(2), LoadNow::kNo);
    options.CommitPage(nullptr);
    EXPECT_EQ(ReadStored(u"B")->data, Sz(u"1"));
    EXPECT_EQ(ReadStored(u"D")->data, Sz(u"2.260000"));
    EXPECT_EQ(ReadStored(u"L")->data, std::u16string(u"a\0\0", 3));
    EXPECT_EQ(ReadStored(u"R")->data, Sz(u"2"));
}

// The list-pair edit of the example: [x, y] + [z] edited into [y, z, w].
bool ReplaceCombined(OptionValueC& value, std::uintptr_t userData) {
    EXPECT_EQ(*value.AsList(), (StringList{u"x", u"y", u"z"}));
    value.SetList({u"y", u"z", u"w", u"y"});
    return userData != 0;
}

bool AppendItem(OptionValueC& value, std::uintptr_t) {
    StringList items = *value.AsList();
    items.push_back(u"added");
    value.SetList(items);
    return false;
}

TEST_F(OptionsDispatchTest, ListPairEditKeepsTheFirstListItemsStillPresent) {
    const struct {
        const char* name;
        std::uintptr_t accept;
        StringList first;
        StringList second;
    } kCases[] = {
        {"accepted", 1, {u"y"}, {u"z", u"w"}},
        {"refused", 0, {u"x", u"y"}, {u"z"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        options.AddOptionWithCallback(u"Hosts", InFile::kNo, OptionType::kStringListDouble,
                                      OptionValueC(StringList{u"x", u"y"}, StringList{u"z"}),
                                      &ReplaceCombined, c.accept);
        EXPECT_TRUE(options.HandleEventUrl(
            nullptr, nullptr,
            CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnEditHosts"), nullptr,
            GoBackOnOk::kNo, std::nullopt));
        EXPECT_EQ(options.GetList(u"Hosts"), c.first);
        EXPECT_EQ(options.GetOffList(u"Hosts"), c.second);
    }
}

TEST_F(OptionsDispatchTest, ListEditRunsTheCallbackOnTheOptionsOwnValue) {
    options.AddOptionWithCallback(u"Items", InFile::kNo, OptionType::kStringListSingle,
                                  OptionValueC(StringList{u"a"}), &AppendItem, 0);
    EXPECT_TRUE(options.HandleEventUrl(
        nullptr, nullptr, CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnEditItems"),
        nullptr, GoBackOnOk::kNo, std::nullopt));
    EXPECT_EQ(options.GetList(u"Items"), (StringList{u"a", u"added"}))
        << "the single list keeps the edit whatever the callback answers";

    // Without a callback the option does not claim its event; the container swallows it.
    options.AddOption(u"Plain", InFile::kNo, OptionType::kStringListSingle,
                      OptionValueC(StringList{u"p"}), LoadNow::kNo);
    EXPECT_FALSE(options.FindOption(u"Plain")->HandleEvent(nullptr, nullptr, u"oneditplain"));
}

TEST(DirOptionTest, TheChooserStartsInTheFolderOfTheCurrentValue) {
    const struct {
        std::u16string current;
        std::u16string initial;
    } kCases[] = {
        {u"/home/user/downloads", u"/home/user"},
        {u"C:\\Data\\Sub", u"C:\\Data"},
        {u"/mixed\\back/slash", u"/mixed"},
        {u"plain", u"plain"},
        {u"/top", u""},
        {u"", u""},
        {u"/" + std::u16string(300, u'a') + u"/b", u""},
        {u"/x/" + std::u16string(300, u'a'), u"/x"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(DirOptionC::InitialFolderOf(c.current), c.initial) << U8(c.current.substr(0, 40));
}

}  // namespace
}  // namespace lumexo::test
