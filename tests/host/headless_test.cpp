// The browser program end to end in its headless script mode: a real process with the test
// band registered, pages from files, the module's resources and loopback HTTP servers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/headless_script.h"
#include "platform/base/process_environment.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/url_cache.h"
#include "platform/urlmon/url_history.h"
#include "platform/urlmon/zone_manager.h"
#include "tests/host/band_registration.h"
#include "tests/host/browser_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"

namespace lumexo::host::test {
namespace {

using lumexo::test::HttpTestResponse;
using lumexo::test::HttpTestServer;
using Lines = std::vector<std::string>;

// The URL in UTF-8, since scripts, program output and the band's log are all handled here as byte
// strings.
std::string Data(std::string_view name) {
    return U8(DataUrl(name));
}

// Splits at line feeds and keeps blank lines between others. A final line feed adds no empty
// entry: "a\n\nb\n" gives "a", "" and "b", and empty text gives an empty list.
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Runs the browser as a child process on a script and then reads what the test band logged. Script
// and log both lie in the test's own profile directory, so one test's log never mixes with
// another's. A second RunScript in the same test overwrites the script but names the same log
// file.
class HeadlessTest : public ::testing::Test {
  protected:
    // The band has to be registered before a test starts the browser process, which finds it
    // through the registry. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(RegisterTestBand()); }

    // Writes the script to a file, starts the browser on it and returns exit code, output and
    // errors. Extra options follow the script path on the command line.
    lumexo::test::ProgramResult RunScript(const std::string& script,
                                          std::vector<std::string> options = {}) {
        const std::string path = profile.path() + "/script.txt";
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before the child process opens it.
        std::ofstream(path) << script;
        std::vector<std::string> arguments = {"--headless", "--script", path};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return lumexo::test::RunProgram("lumexo-browser", arguments,
                                        {{kTestBandLogVariable, logPath}}, 60000);
    }
    // A log that was never created reads as an empty list and not as a failure. The damaged
    // registry test relies on this to show that no band was loaded.
    Lines BandLog() {
        std::ifstream file(logPath);
        std::stringstream text;
        text << file.rdbuf();
        return SplitLines(text.str());
    }
    // The band's log from the first line that begins with `from`.
    Lines BandLogFrom(const std::string& from) {
        // The result is a copy of the tail of this local list. When no line matches, the iterator
        // is the end and the result is empty, so a comparison with expected lines fails instead of
        // reading past the list.
        Lines log = BandLog();
        auto it = std::find_if(log.begin(), log.end(),
                               [&](const std::string& line) { return line.starts_with(from); });
        return Lines(it, log.end());
    }

    // Must stay declared before logPath, whose initializer calls profile.path(): members are
    // initialized in the order of their declaration.
    lumexo::test::TempProfile profile;
    std::string logPath = profile.path() + "/band.log";
};

TEST(ScriptLineTest, SplitsWordsKeepsQuotedSpacesAndSkipsComments) {
    // Quotes join words and are themselves dropped, also when nothing is between them: the empty
    // pair after 1001 is still a third word, the empty string. A # begins a comment only at the
    // start of the line here; in "#2" it belongs to the word.
    const struct {
        std::string line;
        Lines words;
    } kCases[] = {
        {"navigate http://x/", {"navigate", "http://x/"}},
        {"  type Lumexo.Url  \"two words\" ", {"type", "Lumexo.Url", "two words"}},
        {"choose Lumexo.Detail #2", {"choose", "Lumexo.Detail", "#2"}},
        {"click Menu \"File>New Window\"", {"click", "Menu", "File>New Window"}},
        {"fill 1001 \"\"", {"fill", "1001", ""}},
        {"# a comment", {}},
        {"   ", {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(SplitScriptLine(c.line), c.words) << c.line;
}

// In process: a script's closed windows do not pile up while it runs.
TEST(HeadlessScriptTest, WindowsClosedByAStepAreDeletedBeforeTheNext) {
    BrowserApp app(BrowserApp::Mode::kHeadless);
    // The first window is opened before the script, so that closing the script's own windows never
    // leaves the application without one.
    app.NewWindow();
    std::ostringstream out, err;
    HeadlessScript runner(app, out, err);
    ASSERT_EQ(runner.Run("new-window\nclose-window\nnew-window\nclose-window\n"), 0) << err.str();
    int windows = 0;
    // A window that was closed but not yet deleted would still be in this list. One window from
    // the test plus two opened and two closed by the script leaves 1; if closing only hid them,
    // the count would be 3.
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += dynamic_cast<BrowserWindow*>(widget) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(HeadlessTest, TheBandSeesTheEventsOfAPageAndOfAPageWithTwoFrames) {
    auto result =
        RunScript("navigate " + Data("page.htm") + "\nnavigate " + Data("frames.htm") + "\nquit\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The band logs its siting before any navigation, so the comparison below starts at the first
    // page's BeforeNavigate2 and leaves out whatever start-up wrote.
    EXPECT_EQ(BandLog().front(), "sited browser=yes");
    // The list is compared whole, so an extra event fails as much as a missing one. For the frame
    // page, both frames start only after the top page's NavigateComplete2, and the top
    // DocumentComplete waits for both frames. One DownloadComplete covers the page and its frames
    // together. The last three lines come from quit.
    EXPECT_EQ(BandLogFrom("BeforeNavigate2 top " + Data("page.htm")),
              (Lines{"BeforeNavigate2 top " + Data("page.htm"),
                     "NavigateComplete2 top " + Data("page.htm"), "DownloadComplete",
                     "DocumentComplete top " + Data("page.htm"),
                     "BeforeNavigate2 top " + Data("frames.htm"),
                     "NavigateComplete2 top " + Data("frames.htm"),
                     "BeforeNavigate2 frame " + Data("frame_a.htm"),
                     "BeforeNavigate2 frame " + Data("frame_b.htm"),
                     "NavigateComplete2 frame " + Data("frame_a.htm"),
                     "DocumentComplete frame " + Data("frame_a.htm"),
                     "NavigateComplete2 frame " + Data("frame_b.htm"),
                     "DocumentComplete frame " + Data("frame_b.htm"), "DownloadComplete",
                     "DocumentComplete top " + Data("frames.htm"), "OnQuit", "show 0", "unsited"}));
}

// The band refuses the third navigation, so the first dump still shows the second page. Going back
// then lands on page.htm, which shows that the refused page left no entry in the travel history;
// with one, back would have led to second.htm.
TEST_F(HeadlessTest, CancelledNavigationsGoingBackAndDumpingThePage) {
    auto result =
        RunScript("navigate " + Data("page.htm") + "\nnavigate " + Data("second.htm") +
                  "\nnavigate " + Data("cancel-me.htm") + "\ndump-page\nback\ndump-page\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Lines out = SplitLines(result.output);
    // Each dump is a Location line followed by the lines of the page's text, so the two dumps can
    // be told apart in one list.
    EXPECT_EQ(out, (Lines{"Location: " + Data("second.htm"), "The second page.",
                          "Location: " + Data("page.htm"), "A plain page", "Go to the second page.",
                          "a link its handler stops"}));
    auto log = BandLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "BeforeNavigate2 top " + Data("cancel-me.htm") + " cancelled"),
              log.end());
}

TEST_F(HeadlessTest, ResUrlsOfTheTestModuleAndTheToolbarDockedThroughTheRegistry) {
    // The same lower-case path goes into the script and into the expected location, so the two can
    // be compared exactly.
    const std::string module = U8(AsciiLower(U16(lumexo::test::BinDirectory() + "/TestBand.dll")));
    auto result =
        RunScript("navigate res://" + module +
                  "/bandpage.htm\ndump-page\ndump-toolbar\n"
                  "type TestBand.Edit \"hello band\"\ndump-toolbar\n"
                  "dump-registry \"HKLM\\Software\\Microsoft\\Internet Explorer\\Toolbar\"\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Lines out = SplitLines(result.output);
    // Stops the test before the fixed indexes below could read past the end of a short output.
    ASSERT_GE(out.size(), 6u) << result.output;
    EXPECT_EQ(out[0], "Location: res://" + module + "/bandpage.htm");
    EXPECT_EQ(out[1], "Served from the module");
    // The two toolbar dumps differ only in the seventh field, the edit's text: empty before the
    // type command and "hello band" after it.
    EXPECT_EQ(out[4], "edit | TestBand.Edit |  | shown | enabled | unchecked |  | ");
    EXPECT_EQ(out[5], "edit | TestBand.Edit |  | shown | enabled | unchecked | hello band | ");
    // The class id comes from the dump of the Toolbar key, so the whole output is searched rather
    // than one fixed line.
    EXPECT_NE(result.output.find(kTestBandClsid), std::string::npos) << result.output;
}

// The wait gives the first page's own script time to navigate, since that navigation is not a step
// of this script and no command waits for it. The first dump must therefore show second.htm and
// not script_nav.htm.
TEST_F(HeadlessTest, APageScriptNavigatesAndPageActionsReachTheDocument) {
    auto result = RunScript("navigate " + Data("script_nav.htm") + "\nwait 300\ndump-page\n" +
                            "navigate " + Data("form.htm") +
                            "\npage-type name \"Grace Hopper\"\npage-click gift\n"
                            "page-click send\ndump-page\n"
                            "navigate " +
                            Data("live.htm") + "\npage-click write\ndump-page\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Lines out = SplitLines(result.output);
    ASSERT_GE(out.size(), 6u) << result.output;
    EXPECT_EQ(out[0], "Location: " + Data("second.htm"));
    // The submitted form becomes the query of the target: the space typed in the name is sent as a
    // plus sign and the clicked check box as gift=on. The fields the script did not touch, size
    // and notes, are sent with the values the page gave them.
    EXPECT_EQ(out[2], "Location: " + Data("second.htm") +
                          "?name=Grace+Hopper&gift=on&size=Medium&notes=None");
    EXPECT_EQ(out[4], "Location: " + Data("live.htm"));
    EXPECT_NE(result.output.find("Written by the page"), std::string::npos) << result.output;
}

TEST_F(HeadlessTest, CookiesProxyHistoryAndErrorPagesOverHttp) {
    // The policies are stored before the browser starts, because the child process reads them from
    // the profile and shares no memory with this test.
    DWORD allow = URLPOLICY_ALLOW;
    for (DWORD action : {0x1A02u, 0x1A03u})
        ASSERT_EQ(InternetZoneManager().SetZoneActionPolicy(URLZONE_INTERNET, action, &allow,
                                                            sizeof allow, URLZONEREG_DEFAULT),
                  S_OK);
    HttpTestServer server;
    lumexo::test::HttpTestProxy proxy;
    HttpTestResponse set;
    set.headers = {{"Content-Type", "text/html"}};
    set.body = "<title>Cookie jar</title><p>set</p>";
    set.setCookies = {"jar=full; path=/"};
    server.Route("/set", set);
    HttpTestResponse check;
    check.headers = {{"Content-Type", "text/html"}};
    check.body = "<p>checked</p>";
    server.Route("/check", check);
    // This run comes before the proxy is set, so the browser itself meets the refused connection.
    // The exit code is still 0: an error page counts as a page shown, not as a failed step.
    auto refused = RunScript("navigate http://127.0.0.1:1/refused\ndump-page\n");
    ASSERT_EQ(refused.exitCode, 0) << refused.errors;
    EXPECT_NE(refused.output.find("The page cannot be displayed"), std::string::npos)
        << refused.output;

    ASSERT_TRUE(SetStringValue(HKEY_CURRENT_USER,
                               u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                               u"ProxyServer", U16(proxy.HostText())));
    HKEY key = kNullHKey;
    // Opening does not create a missing key. It works here because the ProxyServer value has just
    // been written under the same key.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER,
                           u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                           KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const DWORD enable = 1;
    EXPECT_EQ(RegSetValueEx(key, u"ProxyEnable", REG_DWORD, &enable, sizeof enable), ERROR_SUCCESS);
    RegCloseKey(key);

    // Both pages are visited by one process. The cookie has no expiry date, so it is a session
    // cookie and a second run could not be expected to send it.
    auto result =
        RunScript("navigate " + server.Url("/set") + "\nnavigate " + server.Url("/check") + "\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    auto requests = server.Requests();
    // Exactly two, so the index below is valid and request 1 is the one for /check.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("Cookie"), "jar=full");
    EXPECT_EQ(proxy.RequestCount(), 2) << "both pages came through the proxy";

    // The browser ran in Protected Mode: the visit is in the low level's history.
    ::setenv(kEnvIntegrity, "low", 1);
    // The profile's level is taken from the environment of this test process, so the variable is
    // set just for opening the history and removed at once; otherwise later calls would also work
    // at the low level.
    auto history = UrlHistoryStg::ForProfile();
    ::unsetenv(kEnvIntegrity);
    ASSERT_TRUE(history);
    STATURL visit;
    ASSERT_EQ(history->QueryUrl(U16(server.Url("/set")), &visit), S_OK);
    EXPECT_EQ(visit.pwcsTitle, u"Cookie jar");
    EXPECT_EQ(visit.dwFlags, STATURLFLAG_ISTOPLEVEL);
}

// A browser in Protected Mode is a low-integrity process: the cookie, the cached page and the
// visit go to the low level's stores, and the stores that medium processes use stay as they
// were. Without Protected Mode the same page goes to the medium stores.
TEST_F(HeadlessTest, ProtectedModeRecordsInTheLowLevelsOwnStores) {
    DWORD allow = URLPOLICY_ALLOW;
    for (DWORD action : {0x1A02u, 0x1A03u})
        ASSERT_EQ(InternetZoneManager().SetZoneActionPolicy(URLZONE_INTERNET, action, &allow,
                                                            sizeof allow, URLZONEREG_DEFAULT),
                  S_OK);
    HttpTestServer server;
    HttpTestResponse page;
    page.headers = {{"Content-Type", "text/html"}};
    page.body = "<title>Stored</title><p>kept</p>";
    // The expiry date makes the cookie persistent. A session cookie would end with the browser
    // process and could not be found in a store afterwards.
    page.setCookies = {"level=any; path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT"};
    server.Route("/page", page);
    const std::u16string url = U16(server.Url("/page"));

    // What one level's stores hold for the page. Everything starts as false, so a store that
    // cannot be opened counts as one without the page.
    struct Stores {
        bool cookie = false;
        bool cached = false;
        bool visited = false;
    };
    // Looks into the stores of one level from this process. The level variable stays set through
    // opening and querying all three stores and is removed before returning, so that the next
    // browser run does not inherit it.
    auto storesAt = [&](IntegrityLevel level) {
        ::setenv(kEnvIntegrity, IntegrityLevelName(level), 1);
        Stores found;
        if (auto cookies = inet::CookieStore::ForProfile())
            found.cookie = cookies->CookieText(url).has_value();
        if (auto cache = inet::UrlCache::ForProfile())
            found.cached = cache->Lookup(url).has_value();
        STATURL visit;
        if (auto history = UrlHistoryStg::ForProfile())
            found.visited = history->QueryUrl(url, &visit) == S_OK;
        ::unsetenv(kEnvIntegrity);
        return found;
    };

    auto run = RunScript("navigate " + U8(url) + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const struct {
        const char* label;
        IntegrityLevel level;
        bool expected;
    } kAfterProtected[] = {
        {"medium stores after Protected Mode", IntegrityLevel::kMedium, false},
        {"low stores after Protected Mode", IntegrityLevel::kLow, true},
    };
    // This has to be checked before the second run, which fills the medium stores. Finding them
    // empty now is what proves that the later hits come from the run without Protected Mode.
    for (const auto& c : kAfterProtected) {
        Stores found = storesAt(c.level);
        EXPECT_EQ(found.cookie, c.expected) << c.label;
        EXPECT_EQ(found.cached, c.expected) << c.label;
        EXPECT_EQ(found.visited, c.expected) << c.label;
    }

    run = RunScript("navigate " + U8(url) + "\n", {"--no-protected-mode"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Stores medium = storesAt(IntegrityLevel::kMedium);
    EXPECT_TRUE(medium.cookie);
    EXPECT_TRUE(medium.cached);
    EXPECT_TRUE(medium.visited);
}

// A registry file that is no database: the browser still opens its window, without toolbars,
// and says why on standard error with the registry's own sentence.
TEST_F(HeadlessTest, ADamagedRegistryIsToldOnStandardError) {
    // SetUp has already used the registry in this process, so it is reset before its file is
    // replaced on disk.
    RegistryReset();
    const std::string path = profile.path() + "/registry.db";
    // These are the side files SQLite keeps next to a database, and they belong to the old
    // content. Either may be absent, so the result of remove is ignored.
    for (const char* suffix : {"-wal", "-shm"})
        std::remove((path + suffix).c_str());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << std::string(4096, 'x') << "not a registry\n";
    HKEY key = kNullHKey;
    // This process opens the damaged file first, to obtain the sentence that the browser process
    // must later print for the same file.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software", KEY_READ, &key), ERROR_BADDB);
    const std::string diagnostic = RegistryDiagnostic();
    // An empty text is found in every string, so without this check the search in the error output
    // would pass whatever the browser wrote.
    ASSERT_FALSE(diagnostic.empty());

    auto result = RunScript("navigate " + Data("second.htm") + "\ndump-page\n");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find("second"), std::string::npos) << result.output;
    EXPECT_NE(result.errors.find(diagnostic), std::string::npos) << result.errors;
    EXPECT_TRUE(BandLog().empty()) << "no toolbar was loaded";
    // Reset once more, because this process has also opened the damaged file and later tests share
    // the process.
    RegistryReset();
}

TEST_F(HeadlessTest, WindowsComeAndGoAndTheActiveOneIsTold) {
    auto result = RunScript(
        "new-window\nswitch-window 1\nswitch-window 2\nclose-window\n"
        "screenshot " +
        profile.path() + "/shot.png\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    Lines states;
    // Other events are left out, so only the order of activations counts. A switch logs 0 for the
    // window that loses activity and then 3 for the one that gains it. The close logs just a 3 for
    // the window that remains, which is why the expected list ends with two 3s.
    for (const auto& line : BandLog()) {
        if (line.starts_with("WindowStateChanged"))
            states.push_back(line);
    }
    // Two bands log into one file: window 1 active, then window 2, back to 1, to 2; closing
    // window 2 leaves window 1 active.
    EXPECT_EQ(states, (Lines{"WindowStateChanged 3", "WindowStateChanged 0", "WindowStateChanged 3",
                             "WindowStateChanged 0", "WindowStateChanged 3", "WindowStateChanged 0",
                             "WindowStateChanged 3", "WindowStateChanged 3"}));
    // Shows only that the file exists and can be opened; the picture itself is not looked at.
    EXPECT_TRUE(std::ifstream(profile.path() + "/shot.png").good());
}

TEST_F(HeadlessTest, AnUnknownCommandOrAFailedStepStopsTheScript) {
    const struct {
        std::string script;
        std::string message;
    } kCases[] = {
        {"navigate about:blank\nfly away\ndump-page\n", "line 2: fly"},
        {"\n# comment\npage-click nowhere\n", "line 3: page-click"},
        {"back\n", "line 1: back"},
        {"switch-window 5\n", "line 1: switch-window"},
        {"click Nothing.Here\n", "line 1: click"},
    };
    for (const auto& c : kCases) {
        auto result = RunScript(c.script);
        EXPECT_EQ(result.exitCode, 1) << c.script;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        // Matters for the first case, where dump-page follows the failing line: a Location line in
        // the output would mean the script went on after the error.
        EXPECT_EQ(result.output.find("Location:"), std::string::npos) << c.script;
    }
}

}  // namespace
}  // namespace lumexo::host::test
