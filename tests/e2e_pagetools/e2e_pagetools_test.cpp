// The page tools in the browser, end to end: Lumexo.dll installed and registered in a fresh
// profile, lumexo-browser driven by headless scripts over pages of a loopback server that set
// cookies and hold a form. The cookie window and editor against what the server is sent next,
// the page details combo in both views, the AutoFill field editor and filling the form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/urlmon/zone_manager.h"
#include "tests/support/http_test_server.h"
#include "tests/support/installed_toolbar.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;
using Mode = BrowserMode;

constexpr char kProductKey[] = "Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
constexpr char kLowRegistry[] = "Software\\Microsoft\\Internet Explorer\\LowRegistry\\";

class PageToolsEndToEndTest : public InstalledToolbarTest {
  protected:
    void SetUp() override {
        InstalledToolbarTest::SetUp();
        AllowInternetCookies();
        // A link of exactly 101 characters, shown cut to 100.
        const std::string prefix = server.Url("/shop/long-");
        longUrl = prefix + std::string(101 - prefix.size() - 4, 'x') + ".htm";
        HttpTestResponse form;
        form.headers = {{"Content-Type", "text/html"}};
        form.setCookies = {"sid=abc; Path=/", "pref=dark; Path=/shop/"};
        form.body =
            "<html><head><title>Shop</title></head><body><p>The shop form.</p>"
            "<a href='/shop/next.htm'>Next &amp; more</a>"
            "<a href='/shop/next.htm'>Next page</a>"
            "<a href='" +
            longUrl +
            "'></a>"
            "<form><input name='user' value='Ann'>"
            "<textarea name='note'>first</textarea>"
            "<select name='size'><option>small</option><option>Large</option>"
            "<option>large</option></select></form></body></html>";
        server.Route("/shop/form.htm", form);
        HttpTestResponse next;
        next.headers = {{"Content-Type", "text/html"}};
        next.body = "<html><body><p>The next page.</p></body></html>";
        server.Route("/shop/next.htm", next);
    }

    // The medium level keeps no cookies of Internet pages; the loopback pages are in that zone.
    static void AllowInternetCookies() {
        InternetZoneManager zones;
        const DWORD allow = URLPOLICY_ALLOW;
        for (DWORD action : {0x1A02u, 0x1A03u}) {
            ASSERT_EQ(zones.SetZoneActionPolicy(URLZONE_INTERNET, action, &allow, sizeof allow,
                                                URLZONEREG_DEFAULT),
                      S_OK);
        }
    }

    // The cookies of the Cookie header of the last (or nth) request for `path`, sorted by
    // name; "(none)" without one, "(no request)" when there was none.
    std::string CookieSentTo(const std::string& path, int nth = -1) const {
        std::vector<RecordedRequest> matching;
        for (const RecordedRequest& request : server.Requests()) {
            if (request.target == path)
                matching.push_back(request);
        }
        if (matching.empty())
            return "(no request)";
        const RecordedRequest& request =
            nth < 0 ? matching.back() : matching.at(static_cast<std::size_t>(nth));
        if (!request.HasHeader("Cookie"))
            return "(none)";
        std::vector<std::string> pieces;
        std::string header = request.Header("Cookie");
        for (std::size_t start = 0; start < header.size();) {
            std::size_t end = header.find("; ", start);
            if (end == std::string::npos)
                end = header.size();
            pieces.push_back(header.substr(start, end - start));
            start = end + 2;
        }
        std::sort(pieces.begin(), pieces.end());
        std::string sorted;
        for (const std::string& piece : pieces)
            sorted += (sorted.empty() ? "" : "; ") + piece;
        return sorted;
    }

    static std::u16string ProductKeyFor(Mode mode) {
        return U16(mode == Mode::kProtected ? std::string(kLowRegistry) + kProductKey
                                            : kProductKey);
    }
    std::string Form() const { return "navigate \"" + server.Url("/shop/form.htm") + "\"\n"; }
    std::string Next() const { return "navigate \"" + server.Url("/shop/next.htm") + "\"\n"; }
    std::string Shot(const char* name) const { return "\"" + Screenshot(name) + "\""; }

    HttpTestServer server;
    std::string longUrl;
};

bool Has(const std::string& output, const std::string& text) {
    return output.find(text) != std::string::npos;
}

TEST_F(PageToolsEndToEndTest, TheCookieWindowShowsThePageCookies) {
    const std::string output =
        RunBrowser(Mode::kProtected, Form() + "dump-toolbar\n" + Next() + "dump-toolbar\n" +
                                         "screenshot " + Shot("cookie-window.png") + "\nquit\n");
    EXPECT_TRUE(Has(output,
                    "read-only | Lumexo.CookiePreview | Cookie: pref=dark; sid=abc | shown | "
                    "enabled | unchecked | Cookie: pref=dark; sid=abc |"))
        << output;
    // The next page lies below /shop/ too: both cookies are sent.
    EXPECT_EQ(CookieSentTo("/shop/next.htm"), "pref=dark; sid=abc");
}

TEST_F(PageToolsEndToEndTest, TheCookieEditorSetsChangesAndDeletesWhatTheNextRequestCarries) {
    // Change sid, keep pref, add "new" (set at the page's own URL).
    const std::string output = RunBrowser(
        Mode::kProtected, Form() + "in-dialog\n" + "dialog-dump\n" + "dialog-screenshot " +
                              Shot("cookie-editor.png") + "\n" +
                              "dialog-fill 1111 \"pref=dark\\nsid=changed\\nnew=1\"\n" +
                              "dialog-click Set\n" + "end-dialog\n" + "click Lumexo.EditCookie\n" +
                              "dump-toolbar\n" + Next() + Form() +
                              // Delete every cookie of the page: Cancel becomes Close.
                              "in-dialog\n" + "dialog-click &Delete\n" + "dialog-read 2\n" +
                              "dialog-read 1111\n" + "dialog-click Close\n" + "end-dialog\n" +
                              "click Lumexo.EditCookie\n" + "dump-toolbar\n" + Next() + "quit\n");
    EXPECT_TRUE(Has(output, "Dialog: Edit Cookie\n")) << output;
    EXPECT_TRUE(Has(output, "1111 | edit | pref=dark\\nsid=abc\\n | enabled")) << output;
    EXPECT_TRUE(Has(output, "1116 | check | Set expiration date: | enabled | unchecked")) << output;
    EXPECT_TRUE(Has(output, "1115 | date | ")) << output;
    EXPECT_TRUE(Has(output, "1115 | date | ") &&
                Has(output.substr(output.find("1115 | date | ")), "| disabled"))
        << output;
    EXPECT_TRUE(Has(output, "2: Close\n")) << output;
    EXPECT_TRUE(Has(output, "1111: \n")) << output;
    // The cookie window after each edit.
    EXPECT_TRUE(Has(output, "Cookie: new=1; pref=dark; sid=changed |")) << output;
    EXPECT_TRUE(Has(output, "Cookie: (none) |")) << output;
    // What the server was sent: first the changed cookies; "new" only at the form's own URL;
    // nothing after the delete.
    EXPECT_EQ(CookieSentTo("/shop/next.htm", 0), "pref=dark; sid=changed");
    EXPECT_EQ(CookieSentTo("/shop/form.htm", 1), "new=1; pref=dark; sid=changed");
    EXPECT_EQ(CookieSentTo("/shop/next.htm", 1), "(none)");
}

TEST_F(PageToolsEndToEndTest, AFailingCookieWriteShowsTheWarningAndKeepsTheEditorOpen) {
    // A page that is not http has no cookies, and the store refuses a cookie for it.
    const std::string output = RunBrowser(
        Mode::kProtected,
        std::string("navigate about:blank\n") + "in-dialog\n" + "dialog-fill 1111 a=1\n" +
            "dialog-click Set\n" + "dialog-read 1111\n" + "dialog-click Cancel\n" + "end-dialog\n" +
            "in-dialog\n" + "dialog-dump\n" + "dialog-click OK\n" + "end-dialog\n" +
            "click Lumexo.EditCookie\n" + "message-boxes\n" + "quit\n");
    EXPECT_TRUE(Has(output, "Edit Cookie | Some error occurred while setting cookie.\n")) << output;
    // The editor stayed open after the warning, with the text as typed.
    EXPECT_TRUE(Has(output, "1111: a=1\n")) << output;
}

TEST_F(PageToolsEndToEndTest, PageDetailsListLinksAndFieldsAndAStoredValueFillsTheForm) {
    for (Mode mode : {Mode::kProtected, Mode::kMedium}) {
        SCOPED_TRACE(BrowserModeName(mode));
        const bool low = mode == Mode::kProtected;
        const std::string output = RunBrowser(
            mode,
            Form() + "dump-toolbar\n" + "combo-lines Lumexo.ComboBrowser " +
                Shot(low ? "page-details-links.png" : "page-details-links-medium.png") + "\n" +
                "click Lumexo.ViewMode\n" + "dump-toolbar\n" + "combo-lines Lumexo.ComboBrowser " +
                Shot(low ? "page-details-fields.png" : "page-details-fields-medium.png") + "\n" +
                // The first field opens the field editor with the page's value.
                "choose Lumexo.ComboBrowser #2\n" + "dialog \"Edit AutoFill\"\n" + "dialog-dump\n" +
                "dialog-fill 1121 \"Bea\"\n" + "dialog-screenshot " +
                Shot(low ? "autofill-field-editor.png" : "autofill-field-editor-medium.png") +
                "\n" + "dialog-click OK\n" +
                // The select's stored value differs from another option only in case.
                "choose Lumexo.ComboBrowser #4\n" + "dialog \"Edit AutoFill\"\n" +
                "dialog-fill 1121 large\n" + "dialog-click OK\n" + "page-type user Zed\n" +
                "combo-lines Lumexo.ComboBrowser\n" + "choose Lumexo.ComboBrowser AutoFill\n" +
                "combo-lines Lumexo.ComboBrowser\n" +
                // Back to links: choosing the cut line goes to the whole URL.
                "click Lumexo.ViewMode\n" + "choose Lumexo.ComboBrowser #2\n" + "wait 1500\n" +
                "dump-page\n" + "quit\n");
        EXPECT_TRUE(Has(output,
                        "combo-box | Lumexo.ComboBrowser | 2 links on page: | shown | enabled "
                        "| unchecked | 2 links on page: | 2 links on page:"))
            << output;
        // Links in URL order, the later text for a URL met twice, "&" doubled, 101 characters
        // cut to 100.
        const std::size_t links = output.find("0: 2 links on page:\n1: - - -\n2: ");
        ASSERT_NE(links, std::string::npos) << output;
        const std::string linkLines = output.substr(links, output.find("combo-box", links) - links);
        EXPECT_TRUE(Has(linkLines, "3: Next page ")) << linkLines;
        EXPECT_TRUE(Has(linkLines, "[" + server.Url("/shop/next.htm") + "]\n")) << linkLines;
        EXPECT_TRUE(Has(linkLines, "2: ... ")) << linkLines;
        EXPECT_TRUE(Has(linkLines, "[" + longUrl.substr(0, 100) + "...]\n")) << linkLines;
        EXPECT_FALSE(Has(linkLines, "Next &&amp; more")) << linkLines;
        // Fields with their values, nothing stored yet.
        EXPECT_TRUE(Has(output, "0: 3 forms on page:\n1: - - -\n")) << output;
        for (const char* field : {"user", "note", "size"})
            EXPECT_TRUE(Has(output, std::string(": ") + field)) << field << "\n" << output;
        EXPECT_TRUE(Has(output, "[No AutoFill value selected]\n5: - - -\n6: AutoFill\n")) << output;
        EXPECT_TRUE(Has(output, "1120 | static | Form name: user | enabled")) << output;
        EXPECT_TRUE(Has(output, "1121 | edit | Ann | enabled")) << output;
        // After filling: the typed value replaced by the stored one, the select on "large".
        const std::size_t filled = output.rfind("0: 3 forms on page:");
        ASSERT_NE(filled, std::string::npos);
        const std::string after = output.substr(filled);
        EXPECT_TRUE(Has(after, "[Bea]")) << after;
        EXPECT_TRUE(Has(after, "[large]")) << after;
        EXPECT_FALSE(Has(after, "Zed")) << after;
        EXPECT_TRUE(Has(output, "Location: " + longUrl + "\n")) << output;
        EXPECT_EQ(
            ReadRegistryString(HKEY_CURRENT_USER, ProductKeyFor(mode) + u"\\AutoFill", u"user"),
            u"Bea");
        EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, ProductKeyFor(mode), u"Detail"), 0u);
    }
}

}  // namespace
}  // namespace lumexo::test
