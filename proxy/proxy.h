#pragma once
// One entry of the proxy list: an address ("host:port", its identity, compared exactly), the
// speed its last test measured and the state of that test, and whether it is still listed.
//
// Entries live as long as their manager: removing one only marks it, so the handles that the
// page holds and the threads that test an entry stay valid. The sequence, the removal mark and
// the handle belong to the user-interface thread; the state, the changed flag, the speed and
// the request id are shared with the entry's test thread and guarded by the entry's lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace lumexo {

class DownloadTracerC;
class ProxyManagerC;
struct HttpConnection;

enum ProxyTestState : int {
    kUntested = 0,
    kQueued = 1,
    kRunning = 2,
    kMeasured = 3,
    kFailed = 4,
};

enum RemovalMark : int {
    kLive = 0,
    kRemoved = 1,
    kUnconfirmed = 2,  // only while the list is being reloaded
};

class ProxyC {
  public:
    // A new entry is Measured when `speed` is not 0, else Untested. `handle` designates the
    // entry on the page; the manager never gives one out twice.
    ProxyC(ProxyManagerC* manager, std::u16string address, double speed, int handle);
    // Waits, polling every 200 ms, while a test runs, then joins the test thread.
    virtual ~ProxyC();
    ProxyC(const ProxyC&) = delete;
    ProxyC& operator=(const ProxyC&) = delete;

    const std::u16string& GetAddress() const { return m_address; }
    // The measured speed in KB/s; 0 unless the entry is Measured.
    double GetSpeed() const;
    ProxyTestState GetState() const;
    // Stores the state and raises the changed flag when it differs.
    void SetState(ProxyTestState state);
    // The changed flag, cleared.
    bool TakeChanged();

    // Marks the entry removed (1), unconfirmed (2) or live (0) and tells the watchers. A running
    // entry and the browser's active proxy refuse any mark but 0.
    void SetRemoval(RemovalMark mark);
    RemovalMark GetRemoval() const { return m_removal; }
    bool IsLive() const { return m_removal == kLive; }

    // Whether the entry is the browser's proxy; false unless the entry is live.
    bool IsCurrent() const;
    // Makes the entry the browser's proxy; false for an entry that is not live or when the
    // settings could not be changed.
    [[nodiscard]] bool Apply();

    // Starts a test of `page` with a timeout in seconds on a thread of its own. Answers the
    // removal mark of an entry that is not live and 0 otherwise; nothing starts for an entry
    // that is not live or already Running.
    int StartTest(std::u16string_view page, int timeoutSeconds);
    // Ends the running test's pending read, so the test ends Failed.
    void AbortTest();

    int Handle() const { return m_handle; }

    // What the last finished test saw: the bytes it received and, when it failed, why.
    struct TestOutcome {
        int bytes = 0;
        std::u16string failure;  // empty for a passed test
    };
    TestOutcome LastOutcome() const;

    // AddProxy's update of a listed entry: Untested and Measured entries take `speed` (and the
    // state that goes with it); entries in any other state get speed 0 and keep their state.
    void UpdateSpeed(double speed);

    static constexpr int kWaitPollMs = 200;

  private:
    void RunTest();
    // Steps of the test thread that end in a result state; `outcome` says what happened.
    ProxyTestState MeasureThroughProxy(TestOutcome& outcome);

    ProxyManagerC* m_manager;
    std::u16string m_address;
    double m_speed = 0;                      // guarded by m_lock
    ProxyTestState m_state = kUntested;      // guarded by m_lock
    std::u16string m_testPage;               // written before the test thread starts
    int m_timeoutSeconds = 0;                // written before the test thread starts
    HttpConnection* m_connection = nullptr;  // the test thread's
    int m_requestId = 0;                     // guarded by m_lock
    DownloadTracerC* m_tracer = nullptr;     // the test thread's
    mutable std::mutex m_lock;
    std::thread m_testThread;  // UI thread: started by StartTest, joined by the next start or ~
    bool m_changed = false;    // guarded by m_lock
    TestOutcome m_outcome;     // guarded by m_lock
    RemovalMark m_removal = kLive;
    const int m_handle;
};

}  // namespace lumexo
