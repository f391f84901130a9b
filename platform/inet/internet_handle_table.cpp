#include "platform/inet/internet_handle_table.h"

#include <map>
#include <mutex>

namespace lumexo::inet {
namespace {

struct TableState {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<InternetObject>> objects;
    std::uintptr_t lastHandle = 0;
};

TableState& State() {
    static TableState state;
    return state;
}

}  // namespace

HandleTable& HandleTable::Instance() {
    static HandleTable table;
    return table;
}

HINTERNET HandleTable::Add(std::shared_ptr<InternetObject> object, HINTERNET parent) {
    TableState& state = State();
    std::lock_guard lock(state.mutex);
    std::uintptr_t id = ++state.lastHandle;
    object->m_handle = HINTERNET{id};
    object->m_parent = parent;
    state.objects.emplace(id, std::move(object));
    return HINTERNET{id};
}

std::shared_ptr<InternetObject> HandleTable::Find(HINTERNET handle) {
    TableState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.objects.find(static_cast<std::uintptr_t>(handle));
    return it == state.objects.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<InternetObject>> HandleTable::Detach(HINTERNET handle) {
    // Under the table lock: the handle and all its descendants, children first.
    TableState& state = State();
    std::vector<std::shared_ptr<InternetObject>> detached;
    auto it = state.objects.find(static_cast<std::uintptr_t>(handle));
    if (it == state.objects.end())
        return detached;
    std::vector<HINTERNET> children;
    for (const auto& [id, object] : state.objects) {
        if (object->m_parent == handle)
            children.push_back(HINTERNET{id});
    }
    for (HINTERNET child : children) {
        for (auto& object : Detach(child))
            detached.push_back(std::move(object));
    }
    it = state.objects.find(static_cast<std::uintptr_t>(handle));
    detached.push_back(std::move(it->second));
    state.objects.erase(it);
    return detached;
}

bool HandleTable::Close(HINTERNET handle) {
    std::vector<std::shared_ptr<InternetObject>> detached;
    {
        std::lock_guard lock(State().mutex);
        detached = Detach(handle);
    }
    if (detached.empty())
        return false;
    // Outside the table lock: closing a session joins its thread, which may look handles up.
    for (auto& object : detached) {
        if (!object->m_closed.exchange(true))
            object->OnClose();
    }
    return true;
}

}  // namespace lumexo::inet
