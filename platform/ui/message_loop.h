#pragma once
// The message loop of the user-interface thread, nested loops that keep dispatching while the
// thread waits for something, and work posted to the thread from anywhere.

#include <chrono>
#include <functional>
#include <memory>

namespace lumexo {

// Runs the thread's message loop until QuitMessageLoop; answers the exit code.
int RunMessageLoop();
void QuitMessageLoop(int exitCode);

// Queues `task` to run on the user-interface thread; callable from any thread. False when there
// is no application object.
[[nodiscard]] bool PostToUiThread(std::function<void()> task);

// Dispatches whatever is queued for this thread now, without waiting.
void PumpPendingMessages();

// A nested message loop: Run dispatches messages until Quit is called (from any thread) or the
// time limit passes. Quit before Run makes the next Run return at once.
class NestedLoop {
  public:
    enum class Result { kQuit, kTimedOut };

    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    [[nodiscard]] Result Run(std::chrono::milliseconds limit);
    void Quit();

  private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Dispatches messages until `done()` holds or the limit passes; `done` is tested after every
// batch of messages, so whatever makes it true must run on this thread or post to it.
// True when `done()` held.
[[nodiscard]] bool PumpMessagesUntil(const std::function<bool()>& done,
                                     std::chrono::milliseconds limit);

// Dispatches messages for `duration`: a pause that keeps this thread's windows and timers live.
void PumpMessagesFor(std::chrono::milliseconds duration);

}  // namespace lumexo
