#include "proxy/http/request_table.h"

#include <chrono>
#include <thread>

namespace lumexo {
namespace {

constexpr std::chrono::milliseconds kPurgeRetry{20};

}  // namespace

RequestTable& RequestTable::Instance() {
    // Never destroyed: reader threads and library callbacks may outlive static destruction.
    static RequestTable* table = new RequestTable;
    return *table;
}

int RequestTable::Register(HttpRequest* request) {
    std::lock_guard lock(m_lookupLock);
    if (++m_lastId == 0)
        ++m_lastId;
    auto entry = std::make_unique<Entry>();
    entry->request = request;
    m_entries[m_lastId] = std::move(entry);
    return m_lastId;
}

void RequestTable::PurgeDeleted() {
    while (m_lookupsInProgress.load() != 0)
        std::this_thread::sleep_for(kPurgeRetry);
    std::unique_lock inUse(m_inUseLock);
    while (m_entryOperations.load() != 0) {
        inUse.unlock();
        std::this_thread::sleep_for(kPurgeRetry);
        inUse.lock();
    }
    std::erase_if(m_entries, [](const auto& item) {
        return item.second->deleted && item.second->finalValue == 0;
    });
    m_deletedWaiting.store(0);
}

RequestTable::Locked RequestTable::Lookup(int id) {
    Entry* entry = nullptr;
    {
        std::lock_guard lock(m_lookupLock);
        if (m_deletedWaiting.load() > kPurgeThreshold)
            PurgeDeleted();
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            return {};
        entry = it->second.get();
        ++m_lookupsInProgress;
    }
    entry->lock.lock();
    HttpRequest* request = entry->deleted ? nullptr : entry->request;
    if (!request)
        entry->lock.unlock();
    --m_lookupsInProgress;
    if (!request)
        return {};
    return Locked(this, entry, request);
}

size_t RequestTable::EntryCount() const {
    std::lock_guard lock(m_lookupLock);
    return m_entries.size();
}

RequestTable::Locked::Locked(Locked&& other) noexcept
    : m_table(other.m_table), m_entry(other.m_entry), m_request(other.m_request) {
    other.m_table = nullptr;
    other.m_entry = nullptr;
    other.m_request = nullptr;
}

RequestTable::Locked& RequestTable::Locked::operator=(Locked&& other) noexcept {
    if (this != &other) {
        Release();
        std::swap(m_table, other.m_table);
        std::swap(m_entry, other.m_entry);
        std::swap(m_request, other.m_request);
    }
    return *this;
}

void RequestTable::Locked::Release() {
    End(EntryFate::kKept, 0);
}

void RequestTable::Locked::Delete(int finalValue) {
    End(EntryFate::kDeleted, finalValue);
}

void RequestTable::Locked::End(EntryFate fate, int finalValue) {
    if (!m_entry)
        return;
    {
        std::lock_guard inUse(m_table->m_inUseLock);
        ++m_table->m_entryOperations;
    }
    if (fate == EntryFate::kDeleted) {
        m_entry->deleted = true;
        m_entry->finalValue = finalValue;
        ++m_table->m_deletedWaiting;
    }
    m_entry->lock.unlock();
    --m_table->m_entryOperations;
    m_table = nullptr;
    m_entry = nullptr;
    m_request = nullptr;
}

}  // namespace lumexo
