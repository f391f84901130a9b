/*
 * Wraps Qt's event loop for the user-interface thread: running and quitting it, posting work to
 * it, and dispatching events while a caller waits. NestedLoop blocks in a loop of its own and
 * shares a mutex-guarded state between Run and a Quit from another thread. PumpMessagesUntil
 * instead tests a condition between batches of events.
 */
#include "platform/ui/message_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace lumexo {

int RunMessageLoop() {
    return QCoreApplication::instance() ? QCoreApplication::exec() : -1;
}

void QuitMessageLoop(int exitCode) {
    QCoreApplication::exit(exitCode);
}

// The task is queued even when the caller is already on the application's thread, so it has not
// run when this returns; true means queued. An empty task is refused.
bool PostToUiThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !task)
        return false;
    return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void PumpPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

// Not null only while Run's stack-allocated loop exists, so Quit must use the pointer under the
// mutex.
struct NestedLoop::State {
    std::mutex mutex;
    QEventLoop* running = nullptr;  // the loop inside Run, under the mutex
    bool quitRequested = false;
};

NestedLoop::NestedLoop() : m_state(std::make_shared<State>()) {}

NestedLoop::~NestedLoop() = default;

NestedLoop::Result NestedLoop::Run(std::chrono::milliseconds limit) {
    QEventLoop loop;
    {
        // The lock ends with this block; held across exec, it would make Quit block until the time
        // limit.
        std::lock_guard lock(m_state->mutex);
        if (m_state->quitRequested) {
            // A request made before Run is used up here, so it ends one Run only, however often
            // Quit was called.
            m_state->quitRequested = false;
            return Result::kQuit;
        }
        m_state->running = &loop;
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    // Exit code 1 marks the time limit, as quit() ends the loop with 0.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    deadline.start(limit);
    const int code = loop.exec();
    // Declared after the loop, so the pointer is cleared under the lock before the loop is
    // destroyed.
    std::lock_guard lock(m_state->mutex);
    m_state->running = nullptr;
    m_state->quitRequested = false;
    return code == 0 ? Result::kQuit : Result::kTimedOut;
}

void NestedLoop::Quit() {
    std::lock_guard lock(m_state->mutex);
    // The queued call also covers a Quit that arrives after Run published the pointer but before
    // exec started: it waits in the loop's event queue.
    if (m_state->running) {
        // QEventLoop::exit may be called from another thread; it wakes the loop's thread.
        QMetaObject::invokeMethod(m_state->running, "quit", Qt::QueuedConnection);
    } else {
        m_state->quitRequested = true;
    }
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    std::atomic<bool> expired = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&expired] { expired = true; });
    deadline.start(limit);
    // Expiry is noticed only between batches. With a limit of 50 ms, a handler that runs for 200
    // ms delays the return until it finishes.
    while (!expired) {
        // Blocks until at least one event arrives; the deadline timer is one of them.
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        if (done())
            return true;
    }
    return done();
}

void PumpMessagesFor(std::chrono::milliseconds duration) {
    // Nothing ends the pause early, so the answer is always "not done".
    (void)PumpMessagesUntil([] { return false; }, duration);
}

}  // namespace lumexo
