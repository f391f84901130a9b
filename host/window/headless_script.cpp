#include "host/window/headless_script.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string_view>

#include "host/engine/browser.h"
#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/editors_script.h"
#include "host/window/page_view.h"
#include "host/window/rebar_widget.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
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
        // Windows the step closed are deleted here, between steps, as a running message loop
        // would delete them: the script's own waits never return to such a loop, and every
        // closed window would otherwise stay until the program ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    const bool loaded = PumpMessagesUntil(
        [&] { return !browser->IsBusy() && browser->ReadyState() == READYSTATE_COMPLETE; },
        kPageTimeLimit);
    // A page that never finishes (a stalled or dripping server) does not stop the script: the
    // next step works on what has arrived.
    if (!loaded)
        Trace(u"script: the page did not finish loading in time; going on");
    window = m_app.ActiveWindow();
    if (window)
        window->View().RebuildIfChanged();
    return "";
}

// One command of the table: its name, how many arguments it takes, whether it acts on the
// active window (a missing window fails the step before the handler runs), and its handler.
struct HeadlessScript::Commands {
    // What a handler gets: the script, the line's words and the active window (never null for a
    // command that needs one).
    struct Step {
        HeadlessScript& script;
        const std::vector<std::string>& words;
        BrowserWindow* window;

        std::size_t Arguments() const { return words.size() - 1; }
        // The i-th word (the command is word 0), or "" past the end.
        std::string Argument(std::size_t i) const {
            return i < words.size() ? words[i] : std::string();
        }
    };

    enum class Needs { kNothing, kWindow };

    struct Entry {
        std::string_view name;
        std::size_t minArguments;
        std::size_t maxArguments;
        Needs needs;
        std::string (*handler)(const Step& step);
    };

    // Runs act on each band's toolbar automation until one accepts it.
    template <typename Act>
    static std::string OnToolbar(const Step& step, Act&& act) {
        for (const auto& band : step.window->Bands().Bands()) {
            if (auto automation = band.object.As<IToolbarAutomation>()) {
                if (SUCCEEDED(act(*automation.Get())))
                    return "";
            }
        }
        return "no toolbar control answers " + step.Argument(1);
    }

    static std::string Navigate(const Step& step) {
        if (FAILED(step.window->Browser().Navigate(U16(step.Argument(1)))))
            return "the browser refused the address";
        return step.script.WaitForPage();
    }

    static std::string Back(const Step& step) {
        if (FAILED(step.window->Browser().GoBack()))
            return "there is no page to go back to";
        return step.script.WaitForPage();
    }

    static std::string Wait(const Step& step) {
        const int ms = IntegerOfText(step.Argument(1));
        PumpMessagesFor(std::chrono::milliseconds(std::max(0, ms)));
        return "";
    }

    static std::string Click(const Step& step) {
        return OnToolbar(step, [&](IToolbarAutomation& toolbar) {
            return toolbar.Click(step.Argument(1), U16(step.Argument(2)));
        });
    }

    static std::string Choose(const Step& step) {
        return OnToolbar(step, [&](IToolbarAutomation& toolbar) {
            return toolbar.Choose(step.Argument(1), U16(step.Argument(2)));
        });
    }

    static std::string Type(const Step& step) {
        return OnToolbar(step, [&](IToolbarAutomation& toolbar) {
            return toolbar.Type(step.Argument(1), U16(step.Argument(2)));
        });
    }

    static std::string DumpToolbar(const Step& step) {
        for (const auto& band : step.window->Bands().Bands()) {
            std::u16string text;
            if (auto automation = band.object.As<IToolbarAutomation>();
                automation && SUCCEEDED(automation->DumpControls(&text)))
                step.script.m_out << U8(text);
        }
        return "";
    }

    static std::string Answer(const Step& step) {
        const std::string button = step.Argument(1);
        auto fills = std::move(step.script.m_fills);
        step.script.m_fills.clear();
        const int boxAnswer = MessageBoxAnswerOf(button);
        automation::RunWhenModalShown([button, fills, boxAnswer](QWidget* modal) {
            for (const auto& [id, text] : fills) {
                QWidget* control = automation::FindControlById(modal, id);
                if (!control || !automation::SetControlText(control, U16(text)))
                    Trace(u"script: control %d of the dialog does not take the text", id);
            }
            if (!automation::ClickButtonByText(modal, U16(button)) &&
                (!boxAnswer || !automation::AnswerOpenMessageBox(boxAnswer)))
                Trace(u"script: the dialog has no button %s to answer with", button);
        });
        return "";
    }

    static std::string Fill(const Step& step) {
        const int id = IntegerOfText(step.Argument(1));
        if (id == 0)
            return "the control id is not a number";
        step.script.m_fills.emplace_back(id, step.Argument(2));
        return "";
    }

    static std::string PageClick(const Step& step) {
        if (!step.window->View().ClickElement(U16(step.Argument(1))))
            return "the page has no element " + step.Argument(1);
        PumpPendingMessages();
        return step.script.WaitForPage();
    }

    static std::string PageType(const Step& step) {
        if (!step.window->View().TypeIntoElement(U16(step.Argument(1)), U16(step.Argument(2))))
            return "the page has no field " + step.Argument(1);
        PumpPendingMessages();
        return "";
    }

    static std::string Chevron(const Step& step) {
        RebarWidget& rebar = step.window->Rebar();
        const std::size_t band = static_cast<std::size_t>(IntegerOfText(step.Argument(1)));
        if (band == 0 || band > rebar.Bands().size())
            return "no band " + step.Argument(1);
        const bool pick = step.Arguments() == 2;
        int chosen = 0;
        for (const auto& item : rebar.ChevronItems(band - 1)) {
            step.script.m_out << "chevron: " << U8(item.text) << (item.enabled ? "" : " (greyed)")
                              << "\n";
            if (pick && U8(item.text) == step.Argument(2))
                chosen = item.id;
        }
        if (pick && chosen == 0)
            return "the chevron's menu has no item " + step.Argument(2);
        automation::QueuePopupMenuChoice(chosen);
        if (!rebar.PushChevron(band - 1))
            return "band " + step.Argument(1) + " shows no chevron";
        PumpPendingMessages();
        return "";
    }

    static std::string DumpPage(const Step& step) {
        step.script.m_out << "Location: " << U8(step.window->Browser().LocationUrl()) << "\n";
        AppendVisibleText(step.window->Browser(), step.script.m_out);
        return "";
    }

    static std::string DumpRegistry(const Step& step) {
        std::string error;
        auto parsed = reg_tool::ParseCommandLine({"query", step.Argument(1), "/s"}, &error);
        if (!parsed)
            return error;
        std::ostringstream failure;
        if (reg_tool::RunCommand(*parsed, step.script.m_out, failure) != 0)
            return failure.str();
        return "";
    }

    static std::string NewWindow(const Step& step) {
        step.script.m_app.NewWindow();
        return step.script.WaitForPage();
    }

    static std::string SwitchWindow(const Step& step) {
        const int number = IntegerOfText(step.Argument(1));
        if (number < 1 || !step.script.m_app.SwitchTo(static_cast<std::size_t>(number - 1)))
            return "there is no window " + step.Argument(1);
        PumpPendingMessages();
        return "";
    }

    static std::string CloseWindow(const Step& step) {
        step.window->CloseWindow();
        PumpPendingMessages();
        return "";
    }

    static std::string Screenshot(const Step& step) {
        step.window->View().RebuildIfChanged();
        PumpPendingMessages();
        if (!automation::SaveScreenshot(step.window, step.Argument(1)))
            return "the screenshot could not be saved to " + step.Argument(1);
        return "";
    }

    static std::string Quit(const Step& step) {
        step.script.m_quit = true;
        return "";
    }

    static constexpr Entry kTable[] = {
        {"navigate", 1, 1, Needs::kWindow, Navigate},
        {"back", 0, 0, Needs::kWindow, Back},
        {"wait", 1, 1, Needs::kNothing, Wait},
        {"click", 1, 2, Needs::kWindow, Click},
        {"choose", 2, 2, Needs::kWindow, Choose},
        {"type", 2, 2, Needs::kWindow, Type},
        {"dump-toolbar", 0, 0, Needs::kWindow, DumpToolbar},
        {"answer", 1, 1, Needs::kNothing, Answer},
        {"fill", 2, 2, Needs::kNothing, Fill},
        {"page-click", 1, 1, Needs::kWindow, PageClick},
        {"page-type", 2, 2, Needs::kWindow, PageType},
        {"chevron", 1, 2, Needs::kWindow, Chevron},
        {"dump-page", 0, 0, Needs::kWindow, DumpPage},
        {"dump-registry", 1, 1, Needs::kNothing, DumpRegistry},
        {"new-window", 0, 0, Needs::kNothing, NewWindow},
        {"switch-window", 1, 1, Needs::kNothing, SwitchWindow},
        {"close-window", 0, 0, Needs::kWindow, CloseWindow},
        {"screenshot", 1, 1, Needs::kWindow, Screenshot},
        {"quit", 0, 0, Needs::kNothing, Quit},
    };
};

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
    const Commands::Step step{*this, words, m_app.ActiveWindow()};
    for (const Commands::Entry& entry : Commands::kTable) {
        if (entry.name != words[0] || step.Arguments() < entry.minArguments ||
            step.Arguments() > entry.maxArguments)
            continue;
        if (entry.needs == Commands::Needs::kWindow && !step.window)
            return "no window is open";
        return entry.handler(step);
    }
    return "unknown command or wrong number of arguments";
}

}  // namespace lumexo::host
