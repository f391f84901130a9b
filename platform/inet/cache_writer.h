#pragma once
// The URL-cache work of finished transfers, done on a thread of its own so that a session's
// I/O thread never waits on the store or the file system: recording a body's entry (one
// transaction, then the file it replaces is removed), removing the file of a body that is not
// kept, and sweeping the leftovers of killed processes from a cache folder once per process.
//
// Work is done in the order it was handed over, in batches: the thread wakes for the first
// job, gathers what follows for a moment (kGatherTime, or until kBatchJobs are waiting or a
// Flush asks), and records the entries of a batch in one transaction. A page with its images,
// or a burst of requests, then costs one commit and one wake-up instead of one per body. The
// cache functions call Flush before they read, so a process always sees its own entries; other
// processes see them a moment later, as they would see any other process's commit. Files stay
// locked (flock) until their entry is recorded or they are removed, so a sweep never takes them for
// leftovers. Work still queued when the process ends normally is finished first; work lost to a
// kill leaves files that the next process's sweep removes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/inet/url_cache.h"
#include "platform/system/scoped_fd.h"

namespace lumexo::inet {

class CacheWriter {
  public:
    static CacheWriter& Instance();
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    struct Entry {
        std::shared_ptr<UrlCache> cache{};  // may be shared with the session that made the entry
        std::u16string url{};
        std::string file{};  // empty: the writer makes the file (with `extension`) from `body`
        ScopedFd fd{};       // released once the entry is recorded
        DWORD type = NORMAL_CACHE_ENTRY;
        std::u16string headers{};
        std::u16string extension{};
        std::string body{};
    };
    // Records the entry; when that fails its file is removed.
    void Commit(Entry entry);
    // Removes a body's file that is not kept (then lets its descriptor go).
    void Discard(std::string file, ScopedFd fd);
    // True the first time `cacheFolder` is named in this process: its leftovers are then due
    // for a Sweep.
    bool FirstUse(const std::string& cacheFolder);
    // Removes the leftovers of killed processes from `cache`'s folder.
    void Sweep(std::shared_ptr<UrlCache> cache);

    // Returns once everything handed over before the call is done. Does nothing on the
    // writer's own thread.
    void Flush();

    static constexpr std::chrono::milliseconds kGatherTime{20};
    static constexpr std::size_t kBatchJobs = 64;
    // The writer thread's nice value (setpriority): above the process's own, so its work
    // gives way to the threads that someone waits for.
    static constexpr int kNiceness = 10;

  private:
    CacheWriter();
    struct Removal {
        std::string file;
        ScopedFd fd;
    };
    struct SweepJob {
        std::shared_ptr<UrlCache> cache;
    };
    using Job = std::variant<Entry, Removal, SweepJob>;

    void Push(Job job);
    void Run();
    // Does `jobs` in order, the entries that follow one another in one commit each.
    static void DoAll(std::deque<Job>& jobs);
    static void CommitAll(std::vector<Entry*>& entries);
    // Makes the file of an entry that brought its body along; false when it cannot be made.
    static bool WriteBodyFile(Entry& entry);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    std::uint64_t m_handedOver = 0;  // jobs pushed so far
    std::uint64_t m_finished = 0;    // jobs done so far
    int m_flushing = 0;              // callers waiting in Flush
    bool m_stop = false;
    std::set<std::string> m_sweptFolders;
    std::thread m_thread;
};

}  // namespace lumexo::inet
