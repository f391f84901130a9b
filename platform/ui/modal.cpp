/*
 * Holds the prepared answers, menu choices and actions that stand in for a user at modal windows.
 * Each kind has its own first-in, first-out queue, and taking an entry removes it, so each serves
 * one window. Actions are not run when taken but deferred through a timer into the window's loop.
 */
#include "platform/ui/modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace lumexo {
namespace modal {
namespace {

// Used on the user-interface thread only.
struct Queues {
    std::deque<int> messageBoxAnswers;
    std::deque<int> popupMenuChoices;
    std::deque<ModalAction> actions;
};

Queues& TheQueues() {
    static Queues queues;
    return queues;
}

// An empty queue gives nullopt, which keeps "nothing prepared" apart from a prepared 0.
template <typename T>
std::optional<T> TakeFront(std::deque<T>& queue) {
    if (queue.empty())
        return std::nullopt;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

void QueueMessageBoxAnswer(int answer) {
    TheQueues().messageBoxAnswers.push_back(answer);
}

std::optional<int> TakeMessageBoxAnswer() {
    return TakeFront(TheQueues().messageBoxAnswers);
}

void QueuePopupMenuChoice(int id) {
    TheQueues().popupMenuChoices.push_back(id);
}

std::optional<int> TakePopupMenuChoice() {
    return TakeFront(TheQueues().popupMenuChoices);
}

void QueueModalAction(ModalAction action) {
    TheQueues().actions.push_back(std::move(action));
}

// Takes one action per window. If that action opens another modal window, the next queued action
// goes to the inner one.
void ScheduleActionFor(QWidget* window) {
    auto action = TakeFront(TheQueues().actions);
    if (!action)
        return;
    // A zero timer fires from inside the modal loop, after the window has been shown.
    QPointer<QWidget> guarded(window);
    QTimer::singleShot(0, [guarded, run = std::move(*action)] {
        // The window may be destroyed before the timer fires; the action is then dropped, not
        // returned to the queue.
        if (guarded)
            run(guarded.data());
    });
}

// Actions already handed to a timer have left the queue and still run.
void ClearAll() {
    TheQueues() = Queues{};
}

}  // namespace modal

int RunModalDialog(QDialog& dialog) {
    modal::ScheduleActionFor(&dialog);
    return dialog.exec();
}

}  // namespace lumexo
