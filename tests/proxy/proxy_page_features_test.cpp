// The product's container of the proxies page, over the page resource itself served from the
// resources folder: its two test options, filling the page once its download completes,
// dispatching the page's buttons, and the options file it saves.
#include <gtest/gtest.h>

#include <chrono>

#include "broker/client/broker_client.h"
#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "options/page_helpers.h"
#include "platform/html/html_element.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "proxy/proxy_page_features.h"
#include "tests/options/options_test_util.h"
#include "tests/options/quiet_browser_host.h"
#include "toolband/engine/module_path.h"
#include "toolband/product/context.h"

namespace lumexo::test {
namespace {

using host::BrowserC;
using host::BrowserServices;

// Each test runs against the real page in a browser of its own, with the options in the test
// profile's registry. TearDown closes the browser and resets the recorded module path, which would
// otherwise carry over into later tests.
class ProxyPageFeaturesTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // A page base that is a folder serves the page as a loose file.
        RecordModulePath(LUMEXO_RESOURCES_DIR);
        browser = BrowserC::CreateTopLevel(services, &host);
    }
    void TearDown() override {
        if (browser)
            browser->Close();
        RecordModulePath(u"");
    }
    void StoreProduct(std::u16string_view name, std::u16string_view text) {
        ASSERT_TRUE(WriteOptionTextForTest(name, text));
    }
    // Returns a bool instead of asserting because gtest's fatal assertions need a void function;
    // StoreProduct wraps it for the tests.
    static bool WriteOptionTextForTest(std::u16string_view name, std::u16string_view text) {
        HKEY key = kNullHKey;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           &key) != ERROR_SUCCESS)
            return false;
        const std::u16string data = Sz(text);
        // The size is in bytes, two for each UTF-16 unit.
        const bool written = RegSetValueEx(key, name, REG_SZ, data.data(),
                                           static_cast<DWORD>(data.size() * 2)) == ERROR_SUCCESS;
        RegCloseKey(key);
        return written;
    }
    // A missing field reads "(missing)", so it cannot be mistaken for a field that exists and is
    // empty, a difference the filling test depends on.
    std::u16string FieldValue(std::u16string_view id) {
        HtmlElement* field = FindTextInput(browser.Get(), id);
        return field ? field->Value().value_or(u"") : u"(missing)";
    }

    BrowserServices services;
    QuietHost host;
    ComPtr<BrowserC> browser;
    // Declared last, so it is destroyed first, while the browser, its host and the services still
    // exist. The add dialog is replaced by an empty answer, which counts as cancelled.
    ProxyPageFeaturesC features{[](HWND) { return AddProxyAnswer{}; }};
};

// One option is stored and the other is not. The missing ProxyTestPage must still exist as a
// string option with an empty value, or the page would have nothing to fill in or save.
TEST_F(ProxyPageFeaturesTest, TheContainerHoldsTheTwoTestOptionsLoadedFromTheProductKey) {
    StoreProduct(u"ProxyTimeOut", u"25");
    features.SetUp({HKEY_CURRENT_USER, std::u16string(kProductKey), nullptr});
    ASSERT_NE(features.options(), nullptr);
    EXPECT_EQ(features.options()->registrySubKey(), kProductKey);
    EXPECT_EQ(features.options()->pageName(), u"proxies.htm");
    EXPECT_EQ(features.options()->GetInt(u"ProxyTimeOut"), 25);
    EXPECT_EQ(features.options()->GetString(u"ProxyTestPage"), u"");
    ASSERT_NE(features.options()->FindOption(u"ProxyTestPage"), nullptr);
    EXPECT_EQ(features.options()->FindOption(u"ProxyTestPage")->GetType(), OptionType::kString);
}

TEST_F(ProxyPageFeaturesTest, TheShownPageIsFilledOnceItsTimeoutFieldIsEmpty) {
    StoreProduct(u"ProxyTimeOut", u"30");
    StoreProduct(u"ProxyTestPage", u"http://127.0.0.1/test.htm");
    features.SetUp({HKEY_CURRENT_USER, std::u16string(kProductKey), nullptr});
    ASSERT_TRUE(features.ShowPage(browser.Get()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return browser->ReadyState() == READYSTATE_COMPLETE; },
                                  std::chrono::seconds(10)));
    EXPECT_TRUE(features.IsOnPage(CrackEventUrl(browser->LocationUrl())));
    EXPECT_EQ(FieldValue(u"ProxyTimeOut"), u"") << "shown without values";

    // The empty timeout field is the sign that the page was not filled yet. After the first call
    // it holds 30, so the second call returns false and the typed text is not overwritten by the
    // stored one.
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    EXPECT_EQ(FieldValue(u"ProxyTimeOut"), u"30");
    EXPECT_EQ(FieldValue(u"ProxyTestPage"), u"http://127.0.0.1/test.htm");
    ASSERT_TRUE(FindTextInput(browser.Get(), u"ProxyTestPage")->SetValue(u"typed"));
    EXPECT_FALSE(features.FillPageIfNeeded(browser.Get())) << "a filled page is left alone";
    EXPECT_EQ(FieldValue(u"ProxyTestPage"), u"typed");

    // Committing goes the other way, from the fields through the options to the registry.
    features.CommitPage(browser.Get());
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kProductKey, u"ProxyTestPage"), u"typed");
}

TEST_F(ProxyPageFeaturesTest, ThePagesButtonEventsAreConsumedAndOtherPagesAreNot) {
    features.SetUp({HKEY_CURRENT_USER, std::u16string(kProductKey), nullptr});
    // An event is the page's own URL with the event name appended as one more path part. The same
    // URL without a name is no event, and an event on about.htm belongs to another page. The
    // browser is null here, so the handler must consume events without a page to redraw.
    const std::u16string page = MakeFileUrl(LUMEXO_RESOURCES_DIR, u"proxies.htm");
    for (const char16_t* event :
         {u"/OnManualAdd", u"/OnTestAll", u"/OnDeleteAll", u"/OnEnableProxy3"}) {
        // The empty test page is refused with a message box.
        automation::QueueMessageBoxAnswer(IDOK);
        EXPECT_TRUE(features.HandleEventUrl(nullptr, nullptr, CrackEventUrl(page + event)))
            << U8(event);
    }
    EXPECT_FALSE(features.HandleEventUrl(nullptr, nullptr, CrackEventUrl(page)));
    EXPECT_FALSE(features.HandleEventUrl(
        nullptr, nullptr, CrackEventUrl(MakeFileUrl(LUMEXO_RESOURCES_DIR, u"about.htm/OnOk"))));
}

// Both options hold values, yet neither appears in the saved file: the list of options inside the
// frame stays empty.
TEST_F(ProxyPageFeaturesTest, ASavedOptionsFileOfTheProxiesPageIsTheDocumentFrameOnly) {
    StoreProduct(u"ProxyTimeOut", u"30");
    StoreProduct(u"ProxyTestPage", u"http://127.0.0.1/test.htm");
    features.SetUp({HKEY_CURRENT_USER, std::u16string(kProductKey), nullptr});
    ASSERT_TRUE(features.options()->SaveFile(FolderU16() + u"/proxies.xml"));
    EXPECT_EQ(ReadFileBytes(Folder() / "proxies.xml"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<options xmlns=\"http://www.orvane.com/lumexo/options\">\n"
              "</options>\n");
}

}  // namespace
}  // namespace lumexo::test
