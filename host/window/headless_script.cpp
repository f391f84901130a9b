#include "host/window/headless_script.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>

#include "host/engine/browser.h"
#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/editors_script.h"
#include "host/window/page_view.h"
#include "host/window/rebar_widget.h"
#include "platform/base/text.h"
#include "platform/com/toolbar_automation.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/registry/tool/commands.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

constexpr auto kPageTimeLimit = std::chrono::seconds(10);

// The page's visible text, lines trimmed and empty lines dropped, with each frame's text after
// it.
void AppendVisibleText(BrowserC& browser, std::ostream& out) {
    HtmlDocument* document = browser.GetDocument();
    if (document && document->Body()) {
        std::istringstream lines(U8(document->Body()->InnerText()));
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos)
                continue;
            const auto last = line.find_last_not_of(" \t\r");
            out << line.substr(first, last - first + 1) << "\n";
        }
    }
    for (const auto& frame : browser.Frames()) {
        out << "Frame: " << U8(frame->LocationUrl()) << "\n";
        AppendVisibleText(*frame.Get(), out);
    }
}

int MessageBoxAnswerOf(const std::string& text) {
    std::string withoutMnemonic;
    for (char c : text) {
        if (c != '&')
            withoutMnemonic += c;
    }
    const std::string plain = AsciiLower(withoutMnemonic);
    if (plain == "ok")
        return IDOK;
    if (plain == "cancel")
        return IDCANCEL;
    if (plain == "yes")
        return IDYES;
    if (plain == "no")
        return IDNO;
    return 0;
}

}  // namespace

std::vector<std::string> SplitScriptLine(const std::string& line) {
    std::vector<std::string> words;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#')
        return words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t i = first; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

HeadlessScript::HeadlessScript(BrowserApp& app, std::ostream& out, std::ostream& err)
    : m_app(app),
      m_out(out),
      m_err(err),
      m_dialogs(app, out),
      m_editors(std::make_unique<EditorsScript>(app, out, err)) {}

HeadlessScript::~HeadlessScript() = default;

int HeadlessScript::RunFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        m_err << "cannot read the script " << path << "\n";
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Run(text.str());
}

int HeadlessScript::Run(const std::string& text) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line) && !m_quit;) {
        ++number;
        const auto words = SplitScriptLine(line);
        if (words.empty())
            continue;
        const std::string failure = Execute(words);
        m_out.flush();
        if (!failure.empty()) {
            m_err << "line " << number << ": " << words[0] << ": " << failure << "\n";
            return 1;
        }
    }
    return 0;
}

std::string HeadlessScript::WaitForPage() {
    BrowserWindow* window = m_app.ActiveWindow();
    if (!window)
        return "no window is open";
    ComPtr<BrowserC> browser(&window->Browser());
    PumpMessagesUntil(
        [&] { return !browser->IsBusy() && browser->ReadyState() == READYSTATE_COMPLETE; },
        kPageTimeLimit);
    window = m_app.ActiveWindow();
    if (window)
        window->View().RebuildIfChanged();
    return "";
}

std::string HeadlessScript::Execute(const std::vector<std::string>& words) {
    // A block being recorded takes every line until it ends; otherwise the dialog commands of a
    // named dialog come first and the editors' dialog commands take the rest.
    if (m_editors->Recording()) {
        if (std::optional<std::string> result = m_editors->Execute(words))
            return *result;
    }
    if (std::optional<std::string> handled = m_dialogs.Execute(words))
        return *handled;
    if (std::optional<std::string> result = m_editors->Execute(words))
        return *result;
    const std::string& command = words[0];
    const std::size_t arguments = words.size() - 1;
    auto argument = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    BrowserWindow* window = m_app.ActiveWindow();
    auto needWindow = [&]() -> std::string { return window ? "" : "no window is open"; };
    auto automationOf = [&](auto&& act) -> std::string {
        if (!window)
            return "no window is open";
        for (const auto& band : window->Bands().Bands()) {
            if (auto automation = band.object.As<IToolbarAutomation>()) {
                if (SUCCEEDED(act(*automation.Get())))
                    return "";
            }
        }
        return "no toolbar control answers " + argument(1);
    };

    if (command == "navigate" && arguments == 1) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        if (FAILED(window->Browser().Navigate(U16(argument(1)))))
            return "the browser refused the address";
        return WaitForPage();
    }
    if (command == "back" && arguments == 0) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        if (FAILED(window->Browser().GoBack()))
            return "there is no page to go back to";
        return WaitForPage();
    }
    if (command == "wait" && arguments == 1) {
        const int ms = IntegerOfText(argument(1));
        PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(std::max(0, ms)));
        return "";
    }
    if (command == "click" && (arguments == 1 || arguments == 2)) {
        return automationOf([&](IToolbarAutomation& toolbar) {
            return toolbar.Click(argument(1), U16(argument(2)));
        });
    }
    if (command == "choose" && arguments == 2) {
        return automationOf([&](IToolbarAutomation& toolbar) {
            return toolbar.Choose(argument(1), U16(argument(2)));
        });
    }
    if (command == "type" && arguments == 2) {
        return automationOf([&](IToolbarAutomation& toolbar) {
            return toolbar.Type(argument(1), U16(argument(2)));
        });
    }
    if (command == "dump-toolbar" && arguments == 0) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        for (const auto& band : window->Bands().Bands()) {
            std::u16string text;
            if (auto automation = band.object.As<IToolbarAutomation>();
                automation && SUCCEEDED(automation->DumpControls(&text)))
                m_out << U8(text);
        }
        return "";
    }
    if (command == "answer" && arguments == 1) {
        const std::string button = argument(1);
        auto fills = std::move(m_fills);
        m_fills.clear();
        const int boxAnswer = MessageBoxAnswerOf(button);
        automation::RunWhenModalShown([button, fills, boxAnswer](QWidget* modal) {
            for (const auto& [id, text] : fills) {
                if (QWidget* control = automation::FindControlById(modal, id))
                    automation::SetControlText(control, U16(text));
            }
            if (!automation::ClickButtonByText(modal, U16(button)) && boxAnswer)
                automation::AnswerOpenMessageBox(boxAnswer);
        });
        return "";
    }
    if (command == "fill" && arguments == 2) {
        const int id = IntegerOfText(argument(1));
        if (id == 0)
            return "the control id is not a number";
        m_fills.emplace_back(id, argument(2));
        return "";
    }
    if (command == "page-click" && arguments == 1) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        if (!window->View().ClickElement(U16(argument(1))))
            return "the page has no element " + argument(1);
        PumpPendingMessages();
        return WaitForPage();
    }
    if (command == "page-type" && arguments == 2) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        if (!window->View().TypeIntoElement(U16(argument(1)), U16(argument(2))))
            return "the page has no field " + argument(1);
        PumpPendingMessages();
        return "";
    }
    if (command == "chevron" && (arguments == 1 || arguments == 2)) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        const std::size_t band = static_cast<std::size_t>(IntegerOfText(argument(1)));
        if (band == 0 || band > window->Rebar().Bands().size())
            return "no band " + argument(1);
        int chosen = 0;
        for (const auto& item : window->Rebar().ChevronItems(band - 1)) {
            m_out << "chevron: " << U8(item.text) << (item.enabled ? "" : " (greyed)") << "\n";
            if (arguments == 2 && U8(item.text) == argument(2))
                chosen = item.id;
        }
        if (arguments == 2 && chosen == 0)
            return "the chevron's menu has no item " + argument(2);
        automation::QueuePopupMenuChoice(chosen);
        if (!window->Rebar().PushChevron(band - 1))
            return "band " + argument(1) + " shows no chevron";
        PumpPendingMessages();
        return "";
    }
    if (command == "dump-page" && arguments == 0) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        m_out << "Location: " << U8(window->Browser().LocationUrl()) << "\n";
        AppendVisibleText(window->Browser(), m_out);
        return "";
    }
    if (command == "dump-registry" && arguments == 1) {
        std::string error;
        auto parsed = reg_tool::ParseCommandLine({"query", argument(1), "/s"}, &error);
        if (!parsed)
            return error;
        std::ostringstream failure;
        if (reg_tool::RunCommand(*parsed, m_out, failure) != 0)
            return failure.str();
        return "";
    }
    if (command == "new-window" && arguments == 0) {
        m_app.NewWindow();
        return WaitForPage();
    }
    if (command == "switch-window" && arguments == 1) {
        const int number = IntegerOfText(argument(1));
        if (number < 1 || !m_app.SwitchTo(static_cast<std::size_t>(number - 1)))
            return "there is no window " + argument(1);
        PumpPendingMessages();
        return "";
    }
    if (command == "close-window" && arguments == 0) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        window->CloseWindow();
        PumpPendingMessages();
        return "";
    }
    if (command == "screenshot" && arguments == 1) {
        if (auto failure = needWindow(); !failure.empty())
            return failure;
        window->View().RebuildIfChanged();
        PumpPendingMessages();
        if (!automation::SaveScreenshot(window, argument(1)))
            return "the screenshot could not be saved to " + argument(1);
        return "";
    }
    if (command == "quit" && arguments == 0) {
        m_quit = true;
        return "";
    }
    return "unknown command or wrong number of arguments";
}

}  // namespace lumexo::host
