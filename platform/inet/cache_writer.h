#pragma once
// The URL-cache work of finished transfers, done on a thread of its own so that a session's
// I/O thread never waits on the store or the file system: recording a body's entry (one
// transaction, then the file it replaces is removed), removing the file of a body that is not
// kept, and sweeping the leftovers of killed processes from a cache folder once per process.
//
// Work is done in the order it was handed over. The cache functions call Flush before they
// read, so a process always sees its own entries; other processes see them a moment later, as
// they would see any other process's commit. Files stay locked (flock) until their entry is
// recorded or they are removed, so a sweep never takes them for leftovers. Work still queued
// when the process ends normally is finished first; work lost to a kill leaves files that the
// next process's sweep removes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>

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
        std::unique_ptr<UrlCache> cache;
        std::u16string url;
        std::string file;
        ScopedFd fd;  // released once the entry is recorded
        DWORD type = NORMAL_CACHE_ENTRY;
        std::u16string headers;
    };
    // Records the entry; when that fails its file is removed.
    void Commit(Entry entry);
    // Removes a body's file that is not kept (then lets its descriptor go).
    void Discard(std::string file, ScopedFd fd);
    // True the first time `cacheFolder` is named in this process: its leftovers are then due
    // for a Sweep.
    bool FirstUse(const std::string& cacheFolder);
    // Removes the leftovers of killed processes from `cache`'s folder.
    void Sweep(std::unique_ptr<UrlCache> cache);

    // Returns once everything handed over before the call is done. Does nothing on the
    // writer's own thread.
    void Flush();

  private:
    CacheWriter();
    struct Removal {
        std::string file;
        ScopedFd fd;
    };
    struct SweepJob {
        std::unique_ptr<UrlCache> cache;
    };
    using Job = std::variant<Entry, Removal, SweepJob>;

    void Push(Job job);
    void Run();
    static void Do(Job& job);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    std::uint64_t m_handedOver = 0;  // jobs pushed so far
    std::uint64_t m_finished = 0;    // jobs done so far
    bool m_stop = false;
    std::set<std::string> m_sweptFolders;
    std::thread m_thread;
};

}  // namespace lumexo::inet
