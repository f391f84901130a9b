#include "proxy/registry_notify.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>

#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

constexpr DWORD kNotifyFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                                REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
// The pause after handling a round of changes, so that a burst of writes is read once.
constexpr auto kSettleTime = std::chrono::milliseconds(10);

// Opens `subKey` for notification or, when it does not exist yet, its nearest existing parent
// (at last `root` itself).
LSTATUS OpenForNotify(HKEY root, std::u16string_view subKey, ScopedHKey& key) {
    for (;;) {
        const LSTATUS status = RegOpenKeyEx(root, subKey, KEY_NOTIFY, key.Receive());
        if (status != ERROR_FILE_NOT_FOUND || subKey.empty())
            return status;
        const std::size_t cut = subKey.find_last_of(u'\\');
        subKey = cut == std::u16string_view::npos ? std::u16string_view() : subKey.substr(0, cut);
    }
}

// The value's bytes; nothing when the key or the value is missing or unreadable.
std::optional<std::vector<std::uint8_t>> ValueBytes(HKEY root,
                                                    std::u16string_view subKey,
                                                    std::u16string_view name) {
    RegRead<RegValue> value = ReadValue(root, subKey, name);
    if (!value)
        return std::nullopt;
    return (*std::move(value)).data;
}

}  // namespace

struct RegistryNotifyC::Watch {
    HKEY root = kNullHKey;
    std::u16string subKey;
    std::u16string valueName;
    RegistryNotifyHandlerI* handler = nullptr;
    std::optional<std::vector<std::uint8_t>> lastData;
    // Null when not even the root could be opened: the watch never fires.
    std::unique_ptr<Event> changeEvent;
    ScopedHKey notifyKey;
    std::atomic<bool> changed{false};
    int id = 0;
    bool removed = false;  // under m_lock

    // Resets the event and asks for the next change of the key or its subtree.
    bool Arm() {
        changeEvent->ResetEvent();
        return RegNotifyChangeKeyValue(notifyKey.Get(), true, kNotifyFilter, changeEvent.get(),
                                       true) == ERROR_SUCCESS;
    }
};

// The dispatch timer of one user-interface thread and the watchers it serves.
class RegistryNotifyC::ThreadDispatch {
  public:
    static ThreadDispatch& OfThisThread() {
        thread_local ThreadDispatch dispatch;
        return dispatch;
    }

    void Join(RegistryNotifyC* watcher) {
        if (std::find(m_watchers.begin(), m_watchers.end(), watcher) == m_watchers.end())
            m_watchers.push_back(watcher);
        if (!m_timer) {
            m_timer = std::make_unique<ThreadTimer>(watcher->m_timers);
            if (!m_timer->Start(kRegistryDispatchIntervalMs, [this] { Tick(); }))
                m_timer.reset();
        }
    }

    void Leave(RegistryNotifyC* watcher) {
        std::erase(m_watchers, watcher);
        if (m_watchers.empty())
            m_timer.reset();
    }

  private:
    void Tick() {
        // A handler may remove watchers, this one included.
        const std::vector<RegistryNotifyC*> watchers = m_watchers;
        for (RegistryNotifyC* watcher : watchers) {
            if (std::find(m_watchers.begin(), m_watchers.end(), watcher) != m_watchers.end())
                watcher->DispatchChanges();
        }
    }

    std::vector<RegistryNotifyC*> m_watchers;
    std::unique_ptr<ThreadTimer> m_timer;
};

RegistryNotifyC::RegistryNotifyC(TimerService& timers) : m_timers(timers) {
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a worker, watches are kept but never fire.
    }
}

RegistryNotifyC::~RegistryNotifyC() {
    ThreadDispatch::OfThisThread().Leave(this);
    m_stop.Set();
    if (m_worker.joinable())
        m_worker.join();
}

int RegistryNotifyC::AddWatch(HKEY root,
                              std::u16string_view subKey,
                              std::u16string_view valueName,
                              RegistryNotifyHandlerI* handler) {
    std::lock_guard lock(m_lock);
    m_wake.Set();
    ThreadDispatch::OfThisThread().Join(this);
    auto watch = std::make_shared<Watch>();
    watch->root = root;
    watch->subKey = subKey;
    watch->valueName = valueName;
    watch->handler = handler;
    if (OpenForNotify(root, subKey, watch->notifyKey) == ERROR_SUCCESS) {
        watch->changeEvent = std::make_unique<Event>(Event::Reset::kManual);
        if (!watch->Arm())
            watch->changeEvent.reset();
    }
    watch->lastData = ValueBytes(root, subKey, valueName);
    watch->id = ++m_lastId;
    m_watches.push_back(watch);
    return watch->id;
}

void RegistryNotifyC::RemoveWatch(int id) {
    std::lock_guard lock(m_lock);
    m_wake.Set();
    auto it = std::find_if(m_watches.begin(), m_watches.end(),
                           [id](const auto& watch) { return watch->id == id; });
    if (it == m_watches.end())
        return;
    // The worker may still hold the watch for its current wait; it skips removed ones.
    (*it)->removed = true;
    (*it)->notifyKey.Reset();
    m_watches.erase(it);
    if (m_watches.empty())
        ThreadDispatch::OfThisThread().Leave(this);
}

void RegistryNotifyC::Run() {
    for (;;) {
        std::vector<std::shared_ptr<Watch>> waited;
        std::vector<Event*> events{&m_stop, &m_wake};
        {
            std::lock_guard lock(m_lock);
            for (const auto& watch : m_watches) {
                if (!watch->changeEvent)
                    continue;
                waited.push_back(watch);
                events.push_back(watch->changeEvent.get());
            }
        }
        const DWORD result = Event::WaitAny(events, INFINITE);
        if (result == WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + events.size())
            return;  // stopped, or the wait failed
        if (result == WAIT_OBJECT_0 + 1)
            continue;  // the watches changed: wait on the new list
        {
            std::lock_guard lock(m_lock);
            for (const auto& watch : waited) {
                if (!watch->removed && watch->changeEvent->IsSignalled())
                    CheckWatch(*watch);
            }
        }
        std::this_thread::sleep_for(kSettleTime);
    }
}

void RegistryNotifyC::CheckWatch(Watch& watch) {
    // Reopened each time: the key may have been created (or deleted) since it was opened.
    if (OpenForNotify(watch.root, watch.subKey, watch.notifyKey) != ERROR_SUCCESS || !watch.Arm()) {
        // Left signalled, the event would wake the worker forever; the watch goes quiet.
        watch.changeEvent->ResetEvent();
        watch.notifyKey.Reset();
        return;
    }
    if (watch.valueName.empty()) {
        watch.changed = true;
        return;
    }
    std::optional<std::vector<std::uint8_t>> data =
        ValueBytes(watch.root, watch.subKey, watch.valueName);
    if (data == watch.lastData)
        return;
    watch.lastData = std::move(data);
    watch.changed = true;
}

void RegistryNotifyC::DispatchChanges() {
    struct Change {
        int id;
        HKEY root;
        std::u16string subKey;
        RegistryNotifyHandlerI* handler;
    };
    std::vector<Change> changes;
    {
        std::lock_guard lock(m_lock);
        for (const auto& watch : m_watches) {
            if (watch->changed.exchange(false))
                changes.push_back({watch->id, watch->root, watch->subKey, watch->handler});
        }
    }
    for (const Change& change : changes) {
        bool stillWatched = false;
        {
            std::lock_guard lock(m_lock);
            stillWatched = std::any_of(m_watches.begin(), m_watches.end(),
                                       [&](const auto& watch) { return watch->id == change.id; });
        }
        if (stillWatched && change.handler)
            change.handler->OnRegistryChanged(change.root, change.subKey);
    }
}

}  // namespace lumexo
