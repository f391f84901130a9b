#pragma once
// The process-wide table of HTTP requests, keyed by the id that the Internet library hands
// back to the status callback as context.
//
// Every access to a request from a callback, a reader thread, CutRequestShort or CloseRequest
// goes through Lookup, which answers the request with its entry lock held; the answer's
// destruction (or Delete) frees that lock. Deleted entries stay until more than 50 wait, then
// a lookup purges them once no other lookup and no entry operation is in progress, so no
// thread can hold an entry that is being freed.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace lumexo {

class HttpRequest;

class RequestTable {
    struct Entry;

  public:
    static RequestTable& Instance();

    RequestTable() = default;
    RequestTable(const RequestTable&) = delete;
    RequestTable& operator=(const RequestTable&) = delete;

    // A looked-up request with its entry lock held until this is destroyed or Delete()d.
    class Locked {
      public:
        Locked() = default;
        Locked(Locked&& other) noexcept;
        Locked& operator=(Locked&& other) noexcept;
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        ~Locked() { Release(); }

        HttpRequest* get() const { return m_request; }
        HttpRequest* operator->() const { return m_request; }
        HttpRequest& operator*() const { return *m_request; }
        explicit operator bool() const { return m_request != nullptr; }

        // Frees the entry lock now.
        void Release();
        // Marks the entry deleted (it never answers a lookup again) and frees the lock.
        void Delete(int finalValue = 0);

      private:
        friend class RequestTable;
        Locked(RequestTable* table, Entry* entry, HttpRequest* request)
            : m_table(table), m_entry(entry), m_request(request) {}
        enum class EntryFate { kKept, kDeleted };
        void End(EntryFate fate, int finalValue);

        RequestTable* m_table = nullptr;
        Entry* m_entry = nullptr;
        HttpRequest* m_request = nullptr;
    };

    // Gives the request the next id (never 0) and enters it.
    int Register(HttpRequest* request);
    // The request of `id` with its entry lock held; empty when it is missing or deleted.
    Locked Lookup(int id);

    // For tests and diagnostics.
    size_t EntryCount() const;
    int DeletedWaiting() const { return m_deletedWaiting.load(); }

    static constexpr int kPurgeThreshold = 50;

  private:
    struct Entry {
        // Re-entrant: the library may report a completion on the thread that holds the entry
        // while it calls into the library.
        std::recursive_mutex lock;
        HttpRequest* request = nullptr;
        bool deleted = false;
        int finalValue = 0;
    };

    void PurgeDeleted();  // called with m_lookupLock held

    mutable std::mutex m_lookupLock;
    std::mutex m_inUseLock;
    std::map<int, std::unique_ptr<Entry>> m_entries;  // guarded by m_lookupLock
    int m_lastId = 0;
    std::atomic<int> m_deletedWaiting{0};
    std::atomic<int> m_lookupsInProgress{0};
    std::atomic<int> m_entryOperations{0};
};

}  // namespace lumexo
