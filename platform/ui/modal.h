#pragma once
// Modal loops of the stand-in (message boxes, popup menus, dialogs) and the answers prepared
// for them. Before a modal loop blocks, it takes a prepared answer when one is queued; a
// prepared action instead runs once the modal window is shown, inside its loop. So headless
// scripts and tests drive every modal window without timers racing it. automation.h is the
// public face of the queues.

#include <functional>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace lumexo {

// Runs `dialog` modally and answers its result. A queued modal action runs once it is shown.
int RunModalDialog(QDialog& dialog);

namespace modal {

using ModalAction = std::function<void(QWidget* modalWindow)>;

void QueueMessageBoxAnswer(int answer);
std::optional<int> TakeMessageBoxAnswer();
void QueuePopupMenuChoice(int id);
std::optional<int> TakePopupMenuChoice();
void QueueModalAction(ModalAction action);
// Schedules the next queued action, if any, to run on `window` once its modal loop runs.
void ScheduleActionFor(QWidget* window);
void ClearAll();

}  // namespace modal
}  // namespace lumexo
