#include "platform/registry/change_watcher.h"

#include <chrono>
#include <unordered_map>

#include "platform/registry/registry.h"
#include "platform/registry/registry_queries.h"

namespace lumexo::registry_internal {

namespace {

// A data_version query costs a few microseconds; polling at this pace keeps the notification
// latency far below the 100 ms the contract allows at no measurable load.
constexpr std::chrono::milliseconds kPollInterval{4};

}  // namespace

std::int64_t WatchSignature(const KeyCounters& counters, bool watchSubtree, DWORD filter) {
    std::int64_t signature = 0;
    if (filter & REG_NOTIFY_CHANGE_LAST_SET)
        signature += watchSubtree ? counters.subtreeValueChanges : counters.valueChanges;
    if (filter & REG_NOTIFY_CHANGE_NAME)
        signature += watchSubtree ? counters.subtreeNameChanges : counters.nameChanges;
    return signature;
}

ChangeWatcher::ChangeWatcher(std::unique_ptr<sql::Database> connection)
    : m_db(std::move(connection)), m_thread([this] { Run(); }) {}

ChangeWatcher::~ChangeWatcher() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_watches.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void ChangeWatcher::Add(const Watch& watch) {
    {
        std::lock_guard lock(m_mutex);
        m_watches.push_back(watch);
        m_recheck = true;
    }
    m_wake.notify_all();
}

void ChangeWatcher::EndWatchesOf(std::uintptr_t handle) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_watches, [handle](const Watch& watch) {
        if (watch.handle != handle)
            return false;
        watch.event->Set();
        return true;
    });
}

void ChangeWatcher::EndAll() {
    std::lock_guard lock(m_mutex);
    for (const Watch& watch : m_watches)
        watch.event->Set();
    m_watches.clear();
}

void ChangeWatcher::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_watches.empty()) {
            m_wake.wait(lock, [this] { return m_stop || !m_watches.empty(); });
            continue;
        }
        m_wake.wait_for(lock, kPollInterval, [this] { return m_stop || m_recheck; });
        if (m_stop)
            break;
        std::int64_t version = 0;
        if (m_db->QueryInt(registry_sql::kDataVersion, &version) != SQLITE_OK)
            continue;  // the next round asks again; a failing file is reported by the writers
        if (version == m_lastDataVersion && !m_recheck)
            continue;
        m_lastDataVersion = version;
        m_recheck = false;
        CheckWatches();
    }
}

void ChangeWatcher::CheckWatches() {
    struct Reading {
        KeyCounters counters;
        bool exists = false;
    };
    std::unordered_map<KeyId, Reading> readings;
    sql::Transaction snapshot(*m_db, sql::Transaction::Kind::kRead);
    if (snapshot.BeginResult() != SQLITE_OK) {
        m_recheck = true;
        return;
    }
    for (const Watch& watch : m_watches) {
        if (readings.contains(watch.key))
            continue;
        Reading reading;
        if (ReadKeyCounters(*m_db, watch.key, &reading.counters, &reading.exists) != SQLITE_OK) {
            m_recheck = true;  // compare again next round rather than miss a change
            return;
        }
        readings.emplace(watch.key, reading);
    }
    (void)snapshot.Commit();  // a read transaction; ending it cannot lose anything
    std::erase_if(m_watches, [&readings](const Watch& watch) {
        const Reading& reading = readings.at(watch.key);
        bool fired = !reading.exists || WatchSignature(reading.counters, watch.watchSubtree,
                                                       watch.filter) != watch.baseline;
        if (fired)
            watch.event->Set();
        return fired;
    });
}

}  // namespace lumexo::registry_internal
