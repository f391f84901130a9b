#include "host/window/dialog_script.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <ostream>
#include <sstream>

#include "host/engine/band_host.h"
#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "platform/base/text.h"
#include "platform/com/toolbar_automation.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

const char* KindOf(const QWidget* control) {
    if (qobject_cast<const QCheckBox*>(control))
        return "check";
    if (qobject_cast<const QAbstractButton*>(control))
        return "button";
    if (qobject_cast<const QDateTimeEdit*>(control))
        return "date";
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control))
        return "edit";
    if (qobject_cast<const QLabel*>(control))
        return "static";
    if (qobject_cast<const QAbstractItemView*>(control))
        return "list";
    return "window";
}

// One line per character line of the text, so that multi-line edit boxes print readably.
std::string Escaped(const std::u16string& text) {
    std::string escaped;
    for (char c : U8(text)) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

std::u16string TextOf(const QWidget* control) {
    if (auto* date = qobject_cast<const QDateTimeEdit*>(control))
        return FromQString(date->date().toString(Qt::ISODate));
    return automation::GetControlText(control);
}

bool IsOnOff(const std::string& word) {
    return word == "on" || word == "off";
}

std::vector<int> RowsOf(const std::string& text) {
    std::vector<int> rows;
    std::stringstream list(text);
    for (std::string row; std::getline(list, row, ',');) {
        if (!row.empty())
            rows.push_back(IntegerOfText(row));
    }
    return rows;
}

// The window with the open popup drawn where it stands over it.
bool SaveWindowWithPopup(QWidget* window, QWidget* popup, const std::string& path) {
    QPixmap image = window->grab();
    if (popup) {
        QPainter painter(&image);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                           popup->grab());
    }
    return image.save(QString::fromStdString(path), "PNG");
}

}  // namespace

DialogScript::DialogScript(BrowserApp& app, std::ostream& out) : m_app(app), m_out(out) {}

std::optional<std::string> DialogScript::Execute(const std::vector<std::string>& words) {
    const std::string& command = words[0];
    if (m_block) {
        if (command == "end-dialog" && words.size() == 1) {
            std::vector<Line> block = std::move(*m_block);
            m_block.reset();
            automation::RunWhenModalShown(
                [this, block](QWidget* modal) { RunBlock(block, modal); });
            return std::string();
        }
        m_block->push_back(words);
        return std::string();
    }
    if (!m_blockFailure.empty()) {
        std::string failure = "in the dialog before: " + m_blockFailure;
        m_blockFailure.clear();
        return failure;
    }
    if (command == "in-dialog" && words.size() == 1) {
        m_block.emplace();
        return std::string();
    }
    if (command == "combo-lines" && (words.size() == 2 || words.size() == 3))
        return ComboLines(words);
    if (command == "dialog" && words.size() == 2) {
        m_dialog = automation::FindWindowByCaption(U16(words[1]));
        return m_dialog ? std::string() : "no shown window has the caption " + words[1];
    }
    if (command == "message-boxes" && words.size() == 1) {
        for (const MessageBoxRecord& box : automation::ShownMessageBoxes())
            m_out << U8(box.title) << " | " << Escaped(box.text) << "\n";
        return std::string();
    }
    // Without a named dialog these lines are left to the editors' dialog commands.
    if ((command.starts_with("dialog-") || command.starts_with("list-")) && m_dialog)
        return Step(words, m_dialog);
    return std::nullopt;
}

void DialogScript::RunBlock(const std::vector<Line>& block, QWidget* modal) {
    QPointer<QWidget> guarded(modal);
    for (const Line& words : block) {
        if (!guarded) {
            m_blockFailure = words[0] + ": the dialog closed before this line";
            return;
        }
        std::string failure;
        if (words[0] == "message-boxes")
            failure = Execute(words).value_or("");
        else
            failure = Step(words, guarded);
        m_out.flush();
        if (!failure.empty()) {
            m_blockFailure = words[0] + ": " + failure;
            // Nobody else would close it: the script would wait forever.
            if (auto* dialog = qobject_cast<QDialog*>(guarded.data()))
                dialog->reject();
            else if (guarded)
                guarded->close();
            return;
        }
    }
}

std::string DialogScript::Step(const Line& words, QWidget* dialog) {
    const std::string& command = words[0];
    const std::size_t arguments = words.size() - 1;
    auto control = [&](const std::string& id) -> QWidget* {
        const int number = IntegerOfText(id);
        return number == 0 ? nullptr : automation::FindControlById(dialog, number);
    };
    if (command == "dialog-dump" && arguments == 0) {
        m_out << "Dialog: " << U8(FromQString(dialog->windowTitle())) << "\n";
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            const int id = GetWindowId(child);
            if (id == 0)
                continue;
            m_out << id << " | " << KindOf(child) << " | " << Escaped(TextOf(child)) << " | "
                  << (child->isEnabled() ? "enabled" : "disabled");
            if (auto* check = qobject_cast<QCheckBox*>(child))
                m_out << (check->isChecked() ? " | checked" : " | unchecked");
            m_out << "\n";
        }
        return "";
    }
    if (command == "dialog-read" && arguments == 1) {
        QWidget* target = control(words[1]);
        if (!target)
            return "the dialog has no control " + words[1];
        m_out << words[1] << ": " << Escaped(TextOf(target)) << "\n";
        return "";
    }
    if (command == "dialog-fill" && arguments == 2) {
        QWidget* target = control(words[1]);
        if (!target)
            return "the dialog has no control " + words[1];
        if (auto* date = qobject_cast<QDateTimeEdit*>(target)) {
            const QDate wanted = QDate::fromString(QString::fromStdString(words[2]), Qt::ISODate);
            if (!wanted.isValid())
                return "not a date (yyyy-MM-dd): " + words[2];
            date->setDate(wanted);
            return "";
        }
        // "\n" in the script stands for a line break.
        QString text = QString::fromStdString(words[2]);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (!automation::SetControlText(target, FromQString(text)))
            return "control " + words[1] + " takes no text";
        return "";
    }
    if (command == "dialog-check" && arguments == 2 && IsOnOff(words[2])) {
        auto* check = qobject_cast<QCheckBox*>(control(words[1]));
        if (!check)
            return "the dialog has no check box " + words[1];
        if (check->isChecked() != (words[2] == "on") && !automation::ClickButton(check))
            return "the check box " + words[1] + " is disabled";
        return "";
    }
    if (command == "dialog-click" && arguments == 1) {
        if (!automation::ClickButtonByText(dialog, U16(words[1])))
            return "no enabled button " + words[1];
        return "";
    }
    if (command == "dialog-screenshot" && arguments == 1) {
        if (!automation::SaveScreenshot(dialog, words[1]))
            return "the screenshot could not be saved to " + words[1];
        return "";
    }
    if ((command == "list-rows" && arguments == 1) ||
        (command == "list-select" && arguments == 2)) {
        auto* list = qobject_cast<QAbstractItemView*>(control(words[1]));
        if (!list || !list->model())
            return "the dialog has no list view " + words[1];
        QAbstractItemModel& model = *list->model();
        if (command == "list-rows") {
            for (int row = 0; row < model.rowCount(); ++row) {
                m_out << row << ":";
                for (int column = 0; column < model.columnCount(); ++column) {
                    m_out << (column == 0 ? " " : " | ")
                          << Escaped(FromQString(model.index(row, column).data().toString()));
                }
                if (list->selectionModel() &&
                    list->selectionModel()->isRowSelected(row, QModelIndex()))
                    m_out << " *";
                m_out << "\n";
            }
            return "";
        }
        QItemSelectionModel* selection = list->selectionModel();
        if (!selection)
            return "the list view " + words[1] + " cannot select";
        selection->clearSelection();
        for (int row : RowsOf(words[2])) {
            if (row < 0 || row >= model.rowCount())
                return "the list view has no row " + std::to_string(row);
            selection->setCurrentIndex(model.index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return "";
    }
    return "unknown dialog command or wrong number of arguments";
}

std::string DialogScript::ComboLines(const Line& words) {
    BrowserWindow* window = m_app.ActiveWindow();
    if (!window)
        return "no window is open";
    for (const auto& band : window->Bands().Bands()) {
        auto automation = band.object.As<IToolbarAutomation>();
        std::u16string lines;
        if (!automation || FAILED(automation->DropDownLines(words[1], &lines)))
            continue;
        std::istringstream text(U8(lines));
        int index = 0;
        for (std::string line; std::getline(text, line); ++index)
            m_out << index << ": " << line << "\n";
        QWidget* popup = QApplication::activePopupWidget();
        std::string failure;
        if (words.size() == 3 && !SaveWindowWithPopup(window, popup, words[2]))
            failure = "the screenshot could not be saved to " + words[2];
        // Closed without a choice, as a click elsewhere would close it.
        if (popup)
            popup->close();
        return failure;
    }
    return "no toolbar combo box answers " + words[1];
}

}  // namespace lumexo::host
