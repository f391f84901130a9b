#pragma once
// The automation surface: what tests and headless scripts use to drive the real widgets under
// the offscreen platform. Windows are found by caption (window title) or by control id (object
// name), controls are read, filled and clicked, modal windows are answered (prepared answers
// are taken before a modal loop blocks; prepared actions run inside it once the window is
// shown), and any window can be saved as a PNG screenshot. User-interface thread only.

#include <QPoint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/hwnd.h"
#include "platform/ui/message_box.h"

class QWidget;

namespace lumexo {
class PopupMenu;
}

namespace lumexo::automation {

// A visible top-level window (dialogs and message boxes included) with that caption; the most
// recently shown first. Null when none.
QWidget* FindWindowByCaption(std::u16string_view caption);
// The same among all top-level windows, hidden ones included.
QWidget* FindAnyWindowByCaption(std::u16string_view caption);
QWidget* FindControlById(QWidget* root, int id);

// The text a control shows: line edits, combo boxes (their current text), labels, buttons,
// windows (their caption). Empty for other widgets.
std::u16string GetControlText(const QWidget* control);
// Sets a control's text as the program would (no keystrokes); false for kinds without text.
[[nodiscard]] bool SetControlText(QWidget* control, std::u16string_view text);

// Clicks a button widget; false when it is no button or disabled.
[[nodiscard]] bool ClickButton(QWidget* button);
// Clicks the button of `window` whose text, without "&", is `text`.
[[nodiscard]] bool ClickButtonByText(QWidget* window, std::u16string_view text);

// Answers for the next message boxes, in order: IDOK, IDCANCEL, IDYES or IDNO.
void QueueMessageBoxAnswer(int answer);
// Choices for the next popup menus, in order: an item's id, or 0 to dismiss.
void QueuePopupMenuChoice(int id);
// Runs `action` inside the next modal loop (dialog, message box or popup menu without a
// prepared answer), once its window is shown.
void RunWhenModalShown(std::function<void(QWidget* modalWindow)> action);
// Forgets every prepared answer and action and the records below.
void Reset();

// Message boxes shown so far (answered by hand, by script or by a prepared answer).
const std::vector<MessageBoxRecord>& ShownMessageBoxes();
void RecordMessageBox(const MessageBoxRecord& record);

struct PopupMenuRecord {
    const PopupMenu* menu = nullptr;
    QPoint screenPosition;
    HWND owner = nullptr;
};
const std::vector<PopupMenuRecord>& TrackedPopupMenus();
void RecordPopupMenu(const PopupMenuRecord& record);

// Clicks the button of an open message box that gives `answer`; false when none is open.
[[nodiscard]] bool AnswerOpenMessageBox(int answer);

// Renders `window` (with its children) and saves it as a PNG file.
[[nodiscard]] bool SaveScreenshot(QWidget* window, const std::string& path);

}  // namespace lumexo::automation
