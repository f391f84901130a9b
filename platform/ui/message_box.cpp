/*
 * Shows a modal message box and translates between MB_* flags, Qt's buttons and ID* results. A
 * queued answer is used up first and no window is then created; otherwise a QMessageBox is built
 * and run. Both paths fill the same record and hand it to automation once the answer is known.
 */
#include "platform/ui/message_box.h"

#include <QMessageBox>
#include <QPointer>

#include "platform/ui/automation.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

// The icon field is a number, not a set of bits: MB_ICONWARNING (0x30) contains the bits of both
// error and question. Type 0x31 masks to 0x30 here, a warning, and to 0x01 for the buttons, OK and
// Cancel.
QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view title, UINT type) {
    MessageBoxRecord record{owner, std::u16string(text), std::u16string(title), type, 0};
    const UINT buttons = type & MB_TYPEMASK;

    if (std::optional<int> prepared = modal::TakeMessageBoxAnswer()) {
        record.answer = *prepared;
        automation::RecordMessageBox(record);
        return record.answer;
    }

    QMessageBox box(WidgetFromHandle(owner));
    box.setWindowTitle(ToQString(title));
    box.setText(ToQString(text));
    box.setIcon(IconOf(type));
    box.setObjectName(QStringLiteral("MessageBox"));
    switch (buttons) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MB_YESNO:
            // No escape button is named because Qt picks the only button with the No role by
            // itself.
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
    }
    // Must come before exec, which blocks until the box closes; the queued action then runs inside
    // that loop.
    modal::ScheduleActionFor(&box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // clickedButton is null when the box ended without a button, which leads to the default case.
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
        case QMessageBox::Ok:
            record.answer = IDOK;
            break;
        case QMessageBox::Cancel:
            record.answer = IDCANCEL;
            break;
        case QMessageBox::Yes:
            record.answer = IDYES;
            break;
        case QMessageBox::No:
            record.answer = IDNO;
            break;
        default:
            // The least committing answer of the set shown: a Yes-No box gives IDNO, and an
            // unknown button set gives IDOK, as it was shown with OK alone.
            record.answer = buttons == MB_OKCANCEL ? IDCANCEL : buttons == MB_YESNO ? IDNO : IDOK;
            break;
    }
    automation::RecordMessageBox(record);
    return record.answer;
}

}  // namespace lumexo
