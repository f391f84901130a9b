#pragma once
// Change notification for registry keys, across threads and processes.
//
// One watcher per process owns a thread with its own SQLite connection. While any watch is
// armed it asks the connection for `PRAGMA data_version` every few milliseconds; that number
// moves whenever any other connection (of this or another process) commits. When it moved,
// the watcher reads the change counters of every watched key and compares them with the
// baseline taken when the watch was armed. A watch fires once: its event is set and the watch
// ends. A watched key that no longer exists fires too.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/sync_event.h"
#include "platform/registry/registry_store.h"
#include "platform/sqlite/sqlite_database.h"

namespace lumexo::registry_internal {

// What a watch compares: the counters its filter and scope select, summed. The counters only
// grow, so any change of the sum is a change the watch asked for.
std::int64_t WatchSignature(const KeyCounters& counters, bool watchSubtree, DWORD filter);

struct Watch {
    std::uintptr_t handle = 0;  // the key handle the watch belongs to
    KeyId key = 0;
    bool watchSubtree = false;
    DWORD filter = 0;
    Event* event = nullptr;  // borrowed; the caller keeps it alive while the watch is armed
    std::int64_t baseline = 0;
};

class ChangeWatcher {
  public:
    // Takes the connection the thread polls with; starts the thread.
    explicit ChangeWatcher(std::unique_ptr<sql::Database> connection);
    // Stops and joins the thread. Watches still armed are dropped without touching their
    // events (at process exit the events' owners may already be gone).
    ~ChangeWatcher();
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;

    void Add(const Watch& watch);

    // Ends the watches of one handle, or all of them, setting their events.
    void EndWatchesOf(std::uintptr_t handle);
    void EndAll();

  private:
    void Run();
    void CheckWatches();  // under m_mutex

    std::unique_ptr<sql::Database> m_db;  // used by the thread, under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Watch> m_watches;
    std::int64_t m_lastDataVersion = -1;
    bool m_recheck = false;  // a watch was added since the last comparison
    bool m_stop = false;
    std::thread m_thread;  // last: starts after every member above exists
};

}  // namespace lumexo::registry_internal
