#include "platform/ui/automation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo::automation {
namespace {

struct Records {
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<PopupMenuRecord> popupMenus;
};

Records& TheRecords() {
    static Records records;
    return records;
}

QString WithoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

enum class Visibility { kVisibleOnly, kAny };

QWidget* FindTopLevel(std::u16string_view caption, Visibility visibility) {
    const QString wanted = ToQString(caption);
    const QWidget* active = QApplication::activeModalWidget();
    if (active && active->windowTitle() == wanted)
        return const_cast<QWidget*>(active);
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Later windows were created later; prefer them.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        if (window->windowTitle() == wanted &&
            (visibility == Visibility::kAny || window->isVisible()))
            return window;
    }
    return nullptr;
}

}  // namespace

QWidget* FindWindowByCaption(std::u16string_view caption) {
    return FindTopLevel(caption, Visibility::kVisibleOnly);
}

QWidget* FindAnyWindowByCaption(std::u16string_view caption) {
    return FindTopLevel(caption, Visibility::kAny);
}

QWidget* FindControlById(QWidget* root, int id) {
    return FindChildById(root, id);
}

std::u16string GetControlText(const QWidget* control) {
    if (!control)
        return {};
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return FromQString(edit->text());
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return FromQString(combo->currentText());
    if (auto* label = qobject_cast<const QLabel*>(control))
        return FromQString(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return FromQString(button->text());
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return FromQString(plain->toPlainText());
    if (auto* rich = qobject_cast<const QTextEdit*>(control))
        return FromQString(rich->toPlainText());
    if (control->isWindow())
        return FromQString(control->windowTitle());
    return {};
}

bool SetControlText(QWidget* control, std::u16string_view text) {
    if (!control)
        return false;
    const QString value = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) {
            combo->setEditText(value);
            return true;
        }
        const int index = combo->findText(value, Qt::MatchExactly);
        if (index < 0)
            return false;
        combo->setCurrentIndex(index);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(value);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(value);
        return true;
    }
    if (control->isWindow()) {
        control->setWindowTitle(value);
        return true;
    }
    return false;
}

bool ClickButton(QWidget* button) {
    auto* clickable = qobject_cast<QAbstractButton*>(button);
    if (!clickable || !clickable->isEnabled())
        return false;
    clickable->click();
    return true;
}

bool ClickButtonByText(QWidget* window, std::u16string_view text) {
    if (!window)
        return false;
    const QString wanted = WithoutMnemonics(ToQString(text));
    const auto buttons = window->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (WithoutMnemonics(button->text()) == wanted)
            return ClickButton(button);
    }
    return false;
}

void QueueMessageBoxAnswer(int answer) {
    modal::QueueMessageBoxAnswer(answer);
}

void QueuePopupMenuChoice(int id) {
    modal::QueuePopupMenuChoice(id);
}

void RunWhenModalShown(std::function<void(QWidget* modalWindow)> action) {
    modal::QueueModalAction(std::move(action));
}

void Reset() {
    modal::ClearAll();
    TheRecords() = Records{};
}

const std::vector<MessageBoxRecord>& ShownMessageBoxes() {
    return TheRecords().messageBoxes;
}

void RecordMessageBox(const MessageBoxRecord& record) {
    TheRecords().messageBoxes.push_back(record);
}

const std::vector<PopupMenuRecord>& TrackedPopupMenus() {
    return TheRecords().popupMenus;
}

void RecordPopupMenu(const PopupMenuRecord& record) {
    TheRecords().popupMenus.push_back(record);
}

bool AnswerOpenMessageBox(int answer) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (auto* candidate = qobject_cast<QMessageBox*>(window);
                candidate && window->isVisible())
                box = candidate;
        }
    }
    if (!box)
        return false;
    QMessageBox::StandardButton which = QMessageBox::NoButton;
    switch (answer) {
        case IDOK:
            which = QMessageBox::Ok;
            break;
        case IDCANCEL:
            which = QMessageBox::Cancel;
            break;
        case IDYES:
            which = QMessageBox::Yes;
            break;
        case IDNO:
            which = QMessageBox::No;
            break;
        default:
            return false;
    }
    QAbstractButton* button = box->button(which);
    return button && ClickButton(button);
}

bool SaveScreenshot(QWidget* window, const std::string& path) {
    if (!window)
        return false;
    const QPixmap pixels = window->grab();
    return !pixels.isNull() && pixels.save(QString::fromStdString(path), "PNG");
}

}  // namespace lumexo::automation
