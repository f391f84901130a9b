#include "platform/script/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {
namespace {

// Records what scripts ask of the window, one line per request.
class RecordingOwner final : public PageScriptOwnerI {
  public:
    void Navigate(std::u16string_view url) override { calls.push_back("navigate " + U8(url)); }
    void Close() override { calls.push_back("close"); }
    void SetStatus(std::u16string_view text) override { calls.push_back("status " + U8(text)); }
    void Alert(std::u16string_view text) override { calls.push_back("alert " + U8(text)); }
    void OnScriptError(std::u16string_view message) override { errors.push_back(U8(message)); }

    std::vector<std::string> calls;
    std::vector<std::string> errors;
};

// A clock that moves one millisecond each time it is read, so a script that never ends runs
// into its deadline after a known number of checks, however fast the machine is.
class SteppingClock final : public TickClock {
  public:
    std::uint64_t NowMs() const override { return ++m_nowMs; }

  private:
    mutable std::uint64_t m_nowMs = 0;
};

constexpr const char16_t* kPage =
    u"<p>Options</p>"
    u"<script>var loaded = 'yes'; function OnEnable(id) { window.navigate('proxies.htm/On' + id); }"
    u"</script>"
    u"<input id=ProxyTestPage value=http://test/page>"
    u"<form><input type=radio name=Level value=1 checked><input type=radio name=Level value=2>"
    u"</form>"
    u"<select id=List><option>a<option>b</select>"
    u"<DIV id=ProxyList>old</DIV><img id=pic>"
    u"<INPUT type=checkbox id=EnableProxy7 onclick=OnEnable(id)>"
    u"<a id=sort href=x onmouseover=\"window.status='';return true\">Speed:</a>"
    u"<a id=stay href=y onclick='return false'>stay</a>"
    u"<a id=broken href=z onclick='missing()'>broken</a>";

class PageScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_document = HtmlDocument::CreateLive(u"res:///opt/lumexo.dll/proxies.htm");
        ASSERT_TRUE(m_document->Load(kPage));
        m_script = PageScript::Create(*m_document, m_owner, m_clock);
        ASSERT_NE(m_script, nullptr);
        ASSERT_TRUE(m_script->RunPageScripts());
    }
    HtmlElement* Element(std::u16string_view id, std::size_t index = 0) {
        return m_document->All().Item(id, index);
    }

    SteppingClock m_clock;
    RecordingOwner m_owner;
    std::unique_ptr<HtmlDocument> m_document;
    std::unique_ptr<PageScript> m_script;
};

TEST_F(PageScriptTest, TheWindowObjectReachesTheOwner) {
    struct {
        const char16_t* code;
        const char* expected;
    } const kCases[] = {
        {u"window.navigate('proxies.htm/OnOk')", "navigate proxies.htm/OnOk"},
        {u"window.location = 'proxies.htm/OnCancel'", "navigate proxies.htm/OnCancel"},
        {u"location.href = 'http://x/'", "navigate http://x/"},
        {u"alert(window.location.href)", "alert res:///opt/lumexo.dll/proxies.htm"},
        {u"alert('' + location)", "alert res:///opt/lumexo.dll/proxies.htm"},
        {u"window.status = 'Testing...'", "status Testing..."},
        {u"window.close()", "close"},
        {u"alert(loaded)", "alert yes"},
        {u"alert('caf\\u00e9 \\ud83d\\ude00')", "alert caf\xc3\xa9 \xf0\x9f\x98\x80"},
    };
    for (const auto& c : kCases) {
        m_owner.calls.clear();
        EXPECT_TRUE(m_script->Run(c.code)) << U8(c.code);
        EXPECT_EQ(m_owner.calls, std::vector<std::string>{c.expected}) << U8(c.code);
    }
    EXPECT_TRUE(m_owner.errors.empty());
}

TEST_F(PageScriptTest, ScriptsReadAndWriteThePage) {
    struct {
        const char16_t* code;
        const char* alerted;
    } const kCases[] = {
        {u"alert(document.getElementById('ProxyTestPage').value)", "alert http://test/page"},
        {u"document.all('ProxyTestPage').value = 'http://new/'; "
         u"alert(document.all.ProxyTestPage.value)",
         "alert http://new/"},
        {u"alert(document.all('Level', 1).value + document.all('Level', 1).checked)",
         "alert 2false"},
        {u"document.all('Level', 1).checked = true; alert(document.all('Level', 0).checked)",
         "alert false"},
        {u"alert(document.all[0].tagName + ' ' + (document.all.length > 10))", "alert HTML true"},
        {u"alert(document.all('nothing') === null && document.getElementById('x') === null)",
         "alert true"},
        {u"alert(document.getElementById('pic') === document.all('pic'))", "alert true"},
        {u"var s = document.all('List'); s.selectedIndex = 1; alert(s.value)", "alert b"},
        {u"document.all('ProxyList').innerHTML = '<b id=fresh>new</b>'; "
         u"alert(document.getElementById('fresh').innerText)",
         "alert new"},
    };
    for (const auto& c : kCases) {
        m_owner.calls.clear();
        EXPECT_TRUE(m_script->Run(c.code)) << U8(c.code);
        EXPECT_EQ(m_owner.calls, std::vector<std::string>{c.alerted}) << U8(c.code);
    }
    EXPECT_TRUE(m_owner.errors.empty()) << m_owner.errors.front();
    // The writes are in the document itself.
    EXPECT_EQ(Element(u"ProxyTestPage")->Value(), u"http://new/");
    EXPECT_TRUE(Element(u"Level", 1)->Checked());
    EXPECT_FALSE(Element(u"Level", 0)->Checked());
    EXPECT_EQ(Element(u"ProxyList")->InnerHtml(), u"<b id=\"fresh\">new</b>");
}

TEST_F(PageScriptTest, HandlerAttributesRunWithTheElementInScope) {
    struct {
        const char16_t* id;
        const char16_t* attribute;
        ScriptEventResult result;
        std::vector<std::string> calls;
    } const kCases[] = {
        {u"EnableProxy7",
         u"onclick",
         ScriptEventResult::kReturnedNothing,
         {"navigate proxies.htm/OnEnableProxy7"}},
        {u"sort", u"onmouseover", ScriptEventResult::kReturnedTrue, {"status "}},
        {u"stay", u"onclick", ScriptEventResult::kReturnedFalse, {}},
        {u"sort", u"onclick", ScriptEventResult::kNoHandler, {}},
        {u"broken", u"onclick", ScriptEventResult::kFailed, {}},
    };
    for (const auto& c : kCases) {
        m_owner.calls.clear();
        EXPECT_EQ(m_script->FireEvent(*Element(c.id), c.attribute), c.result) << U8(c.id);
        EXPECT_EQ(m_owner.calls, c.calls) << U8(c.id);
    }
    ASSERT_EQ(m_owner.errors.size(), 1u);
    EXPECT_NE(m_owner.errors[0].find("missing"), std::string::npos) << m_owner.errors[0];
}

TEST_F(PageScriptTest, AFailingScriptIsReportedAndStopsOnlyItself) {
    struct {
        const char16_t* code;
        const char* errorMentions;
    } const kCases[] = {
        {u"this is not a script", "SyntaxError"},
        {u"undefinedFunction()", "undefinedFunction"},
        {u"document.getElementById('pic').innerHTML = 'x'", "innerHTML"},
        {u"throw new Error('thrown by the page')", "thrown by the page"},
    };
    for (const auto& c : kCases) {
        m_owner.errors.clear();
        EXPECT_FALSE(m_script->Run(c.code)) << U8(c.code);
        ASSERT_EQ(m_owner.errors.size(), 1u) << U8(c.code);
        EXPECT_NE(m_owner.errors[0].find(c.errorMentions), std::string::npos) << m_owner.errors[0];
    }
    // The engine goes on.
    m_owner.calls.clear();
    EXPECT_TRUE(m_script->Run(u"alert('still here')"));
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"alert still here"});
}

TEST_F(PageScriptTest, PageScriptsAllRunEvenWhenOneFails) {
    auto document = HtmlDocument::CreateLive(u"http://host/");
    ASSERT_TRUE(
        document->Load(u"<script>alert(1)</script><script>broken(</script>"
                       u"<script>alert(3)</script>"));
    RecordingOwner owner;
    auto script = PageScript::Create(*document, owner);
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->RunPageScripts());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"alert 1", "alert 3"}));
    EXPECT_EQ(owner.errors.size(), 1u);
}

TEST_F(PageScriptTest, AScriptThatNeverEndsIsStoppedAtItsDeadline) {
    m_script->SetTimeLimitMs(20);
    const char16_t* kEndless[] = {
        u"while (true) {}",
        // Catching the stop does not help: the check keeps firing until the script returns.
        u"for (;;) { try { for (;;) {} } catch (e) {} }",
    };
    for (const char16_t* code : kEndless) {
        m_owner.errors.clear();
        EXPECT_FALSE(m_script->Run(code)) << U8(code);
        EXPECT_EQ(m_owner.errors, std::vector<std::string>{"script stopped: it ran too long"})
            << U8(code);
    }
    m_owner.calls.clear();
    EXPECT_TRUE(m_script->Run(u"alert('after')"));
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"alert after"});
}

}  // namespace
}  // namespace lumexo
