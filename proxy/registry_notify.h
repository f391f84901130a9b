#pragma once
// A watcher of registry values that tells a handler on the user-interface thread when a value
// changed, whoever changed it (this process, another window, the broker, another program).
//
// A worker thread waits on one change event per watch, armed with the registry's
// cross-process notification over the watched key and its subtree. When an event fires, the
// worker re-arms it and reads the value; only data that differ from the last data read mark
// the watch as changed, so that unrelated changes below a busy key reach no handler. A timer
// of the user-interface thread (one per thread, shared by every watcher on it) then calls the
// handler of each changed watch, at most once a second.
//
// A watched key that does not exist yet is watched through its nearest existing parent, so a
// value that appears later (a fresh profile's first proxy setting) is still noticed.
//
// AddWatch, RemoveWatch and destruction run on the user-interface thread that made the watcher;
// handlers run on that thread and may add or remove watches.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/sync_event.h"
#include "platform/registry/registry.h"
#include "platform/ui/thread_timer.h"

namespace lumexo {

class RegistryNotifyHandlerI {
  public:
    // A watched value of `subKey` below `root` changed (the root and sub key given to AddWatch).
    virtual void OnRegistryChanged(HKEY root, std::u16string_view subKey) = 0;

  protected:
    ~RegistryNotifyHandlerI() = default;
};

class RegistryNotifyI {
  public:
    virtual ~RegistryNotifyI() = default;
    // Watches `valueName` of `subKey` below `root` (an empty name: any change of the key or its
    // subtree) for `handler`, which is not owned and must outlive the watch. Answers the watch's
    // id, from 1 up.
    virtual int AddWatch(HKEY root,
                         std::u16string_view subKey,
                         std::u16string_view valueName,
                         RegistryNotifyHandlerI* handler) = 0;
    // Ends a watch; an unknown id does nothing.
    virtual void RemoveWatch(int id) = 0;
};

// The period of the dispatch timer.
inline constexpr std::uint32_t kRegistryDispatchIntervalMs = 1000;

class RegistryNotifyC final : public RegistryNotifyI {
  public:
    // `timers` drive the dispatch timer of this thread when this watcher is the one starting it.
    explicit RegistryNotifyC(TimerService& timers = SystemTimerService());
    // Ends the dispatch (the thread's timer stops when no other watcher needs it), stops and
    // joins the worker, ends every watch.
    ~RegistryNotifyC() override;
    RegistryNotifyC(const RegistryNotifyC&) = delete;
    RegistryNotifyC& operator=(const RegistryNotifyC&) = delete;

    int AddWatch(HKEY root,
                 std::u16string_view subKey,
                 std::u16string_view valueName,
                 RegistryNotifyHandlerI* handler) override;
    void RemoveWatch(int id) override;

    // Whether the worker thread runs.
    bool IsWorking() const { return m_worker.joinable(); }
    // Calls the handler of every changed watch and clears its mark; the dispatch timer's tick.
    void DispatchChanges();

  private:
    struct Watch;
    class ThreadDispatch;

    void Run();
    // Under m_lock: reopens the key, arms the watch again and compares the value.
    void CheckWatch(Watch& watch);

    TimerService& m_timers;
    std::vector<std::shared_ptr<Watch>> m_watches;
    int m_lastId = 0;
    Event m_wake{Event::Reset::kAuto};
    Event m_stop{Event::Reset::kAuto};
    std::mutex m_lock;
    std::thread m_worker;  // last: starts once everything above exists
};

}  // namespace lumexo
