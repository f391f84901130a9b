#include "host/window/editors_script.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTreeWidget>
#include <chrono>
#include <ostream>
#include <sstream>

#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/headless_script.h"
#include "host/window/page_view.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

constexpr auto kPageTimeLimit = std::chrono::seconds(10);

std::string JoinWords(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        const bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + word + "\"" : word;
    }
    return line;
}

void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

std::string RowText(QAbstractItemView* view, int row) {
    if (auto* tree = dynamic_cast<QTreeWidget*>(view)) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        std::string text = item->isSelected() ? "* " : "";
        for (int column = 0; column < tree->columnCount(); ++column)
            text += (column ? " | " : "") + U8(FromQString(item->text(column)));
        return text;
    }
    auto* list = static_cast<QListWidget*>(view);
    QListWidgetItem* item = list->item(row);
    return (item->isSelected() ? "* " : "") + U8(FromQString(item->text()));
}

int RowCount(QAbstractItemView* view) {
    if (auto* tree = dynamic_cast<QTreeWidget*>(view))
        return tree->topLevelItemCount();
    if (auto* list = dynamic_cast<QListWidget*>(view))
        return list->count();
    return 0;
}

bool SelectRow(QAbstractItemView* view, int row) {
    if (auto* tree = dynamic_cast<QTreeWidget*>(view)) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        if (!item)
            return false;
        tree->setCurrentItem(item, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }
    if (auto* list = dynamic_cast<QListWidget*>(view)) {
        QListWidgetItem* item = list->item(row);
        if (!item)
            return false;
        // As a click: the row becomes the current one and joins the selection.
        list->setCurrentItem(item, QItemSelectionModel::Select);
        return true;
    }
    return false;
}

}  // namespace

struct EditorsScript::BlockStatus {
    bool ran = false;
    int exitCode = 1;
};

EditorsScript::EditorsScript(BrowserApp& app, std::ostream& out, std::ostream& err)
    : m_app(app), m_out(out), m_err(err) {}

EditorsScript::~EditorsScript() = default;

std::optional<std::string> EditorsScript::Execute(const std::vector<std::string>& words) {
    const std::string& command = words[0];
    const std::size_t arguments = words.size() - 1;
    auto argument = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };

    if (m_recordingDepth > 0) {
        if (command == "steps-begin")
            ++m_recordingDepth;
        if (command == "steps-end" && --m_recordingDepth == 0) {
            auto status = std::make_shared<BlockStatus>();
            m_lastBlock = status;
            modal::QueueModalAction([this, status, text = std::move(m_recorded)](QWidget*) {
                HeadlessScript nested(m_app, m_out, m_err);
                status->ran = true;
                status->exitCode = nested.Run(text);
            });
            m_recorded.clear();
            return "";
        }
        m_recorded += JoinWords(words) + "\n";
        return "";
    }
    if (command == "steps-begin" && arguments == 0) {
        m_recordingDepth = 1;
        m_recorded.clear();
        return "";
    }
    if (command == "steps-check" && arguments == 0) {
        if (!m_lastBlock || !m_lastBlock->ran)
            return "the steps did not run: no dialog showed";
        if (m_lastBlock->exitCode != 0)
            return "a step failed";
        return "";
    }
    if (command == "echo" && arguments == 1) {
        m_out << argument(1) << "\n";
        return "";
    }
    if (command == "address-type" && arguments == 1) {
        BrowserWindow* window = m_app.ActiveWindow();
        if (!window)
            return "no window is open";
        QLineEdit* address = window->AddressBar();
        address->setFocus();
        address->selectAll();
        SendKey(address, Qt::Key_Delete, QString());
        for (QChar c : QString::fromStdString(argument(1)))
            SendKey(address, 0, QString(c));
        ComPtr<BrowserC> browser(&window->Browser());
        SendKey(address, Qt::Key_Return, QStringLiteral("\r"));
        if (!PumpMessagesUntil(
                [&] { return !browser->IsBusy() && browser->ReadyState() == READYSTATE_COMPLETE; },
                kPageTimeLimit))
            Trace(u"script: the typed page did not finish loading in time; going on");
        return "";
    }

    // The commands on a window found by its caption.
    static const std::vector<std::string> kWindowCommands = {
        "dialog-click", "dialog-fill",  "dialog-key",       "list-dump",
        "list-select",  "header-click", "dialog-screenshot"};
    if (std::find(kWindowCommands.begin(), kWindowCommands.end(), command) ==
            kWindowCommands.end() ||
        arguments < 2)
        return std::nullopt;
    QWidget* window = automation::FindWindowByCaption(U16(argument(1)));
    if (!window)
        return "no window is captioned " + argument(1);
    if (command == "dialog-click" && arguments == 2) {
        if (!automation::ClickButtonByText(window, U16(argument(2))))
            return "no enabled button " + argument(2);
        PumpPendingMessages();
        return "";
    }
    if (command == "dialog-screenshot" && arguments == 2) {
        PumpPendingMessages();
        if (!automation::SaveScreenshot(window, argument(2)))
            return "the screenshot could not be saved to " + argument(2);
        return "";
    }
    QWidget* control = automation::FindControlById(window, IntegerOfText(argument(2)));
    if (!control)
        return "no control " + argument(2) + " in " + argument(1);
    if (command == "dialog-fill" && arguments == 3) {
        if (!automation::SetControlText(control, U16(argument(3))))
            return "the control takes no text";
        return "";
    }
    if (command == "dialog-key" && arguments == 3) {
        const std::string key = argument(3);
        control->setFocus();
        if (key == "Return")
            SendKey(control, Qt::Key_Return, QStringLiteral("\r"));
        else if (key == "Escape")
            SendKey(control, Qt::Key_Escape, QString());
        else if (key.size() == 1)
            SendKey(control, 0, QString::fromStdString(key));
        else
            return "unknown key " + key;
        PumpPendingMessages();
        return "";
    }
    auto* view = dynamic_cast<QAbstractItemView*>(control);
    if (!view)
        return "control " + argument(2) + " is no list";
    if (command == "list-dump" && arguments == 2) {
        for (int row = 0; row < RowCount(view); ++row)
            m_out << "row " << row << ": " << RowText(view, row) << "\n";
        return "";
    }
    if (command == "list-select" && arguments == 3) {
        view->clearSelection();
        if (argument(3) != "none") {
            std::istringstream rows(argument(3));
            for (std::string row; std::getline(rows, row, ',');) {
                if (!SelectRow(view, IntegerOfText(row)))
                    return "there is no row " + row;
            }
        }
        PumpPendingMessages();
        return "";
    }
    if (command == "header-click" && arguments == 3) {
        auto* tree = dynamic_cast<QTreeView*>(view);
        if (!tree)
            return "the list has no header";
        QHeaderView* header = tree->header();
        const int column = IntegerOfText(argument(3));
        if (column < 0 || column >= header->count())
            return "there is no column " + argument(3);
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(
                type, QPointF(at), header->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &click);
        }
        PumpPendingMessages();
        return "";
    }
    return "wrong number of arguments";
}

}  // namespace lumexo::host
