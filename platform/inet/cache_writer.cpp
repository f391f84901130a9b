#include "platform/inet/cache_writer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/base/write_all.h"
#include "platform/inet/leftover_files.h"

namespace lumexo::inet {

CacheWriter& CacheWriter::Instance() {
    static CacheWriter writer;
    return writer;
}

CacheWriter::CacheWriter() : m_thread([this] { Run(); }) {}

CacheWriter::~CacheWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CacheWriter::Commit(Entry entry) {
    Push(std::move(entry));
}

void CacheWriter::Discard(std::string file, ScopedFd fd) {
    Push(Removal{std::move(file), std::move(fd)});
}

bool CacheWriter::FirstUse(const std::string& cacheFolder) {
    std::lock_guard lock(m_mutex);
    return m_sweptFolders.insert(cacheFolder).second;
}

void CacheWriter::Sweep(std::shared_ptr<UrlCache> cache) {
    if (cache)
        Push(SweepJob{std::move(cache)});
}

void CacheWriter::Flush() {
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_handedOver;
    if (m_finished >= target)
        return;
    // The writer may be gathering a batch: it stops waiting for more and starts at once.
    ++m_flushing;
    m_wake.notify_one();
    m_done.wait(lock, [&] { return m_finished >= target; });
    --m_flushing;
}

void CacheWriter::Push(Job job) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_handedOver;
        // A writer with jobs waiting comes back for them by itself; only the first job of a
        // batch, or a full batch, needs to wake it.
        wake = m_jobs.size() == 1 || m_jobs.size() == kBatchJobs;
    }
    if (wake)
        m_wake.notify_one();
}

void CacheWriter::Run() {
    // Bookkeeping that nobody waits for (Flush aside) yields the processor to the transfers
    // and the user interface. A refused change leaves the thread at the process's priority.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;  // stopping, and everything handed over is done
        m_wake.wait_for(lock, kGatherTime,
                        [&] { return m_stop || m_flushing > 0 || m_jobs.size() >= kBatchJobs; });
        std::deque<Job> jobs;
        jobs.swap(m_jobs);
        lock.unlock();
        DoAll(jobs);
        const std::size_t done = jobs.size();
        // The descriptors (and with them the files' locks) go before the jobs count as done.
        jobs.clear();
        lock.lock();
        m_finished += done;
        m_done.notify_all();
    }
}

void CacheWriter::DoAll(std::deque<Job>& jobs) {
    std::vector<Entry*> entries;
    for (Job& job : jobs) {
        if (Entry* entry = std::get_if<Entry>(&job)) {
            // Entries of another store (the profile changed) start a commit of their own.
            if (!entries.empty() && entries.front()->cache != entry->cache &&
                entries.front()->cache->CacheFolder() != entry->cache->CacheFolder())
                CommitAll(entries);
            entries.push_back(entry);
            continue;
        }
        CommitAll(entries);
        if (Removal* removal = std::get_if<Removal>(&job)) {
            ::unlink(removal->file.c_str());
            removal->fd.Reset();
        } else if (SweepJob* sweep = std::get_if<SweepJob>(&job)) {
            SweepCacheLeftovers(*sweep->cache, kLeftoverAge);
        }
    }
    CommitAll(entries);
}

void CacheWriter::CommitAll(std::vector<Entry*>& entries) {
    if (entries.empty())
        return;
    // Taken from the last entry back: a URL handed over again within the batch keeps only its
    // last body. The commit would replace the earlier ones at once and remove their files, so
    // they are dropped before their files are made (a page fetched over and over would
    // otherwise make a file per fetch, each name probed past the files of the ones before). An
    // entry whose file cannot be made leaves the URL to the body before it.
    std::vector<UrlCache::NewEntry> rows;
    std::vector<Entry*> recordable;
    std::unordered_set<std::u16string_view> recorded;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Entry* entry = *it;
        if (recorded.contains(entry->url)) {
            if (!entry->file.empty())
                ::unlink(entry->file.c_str());
            entry->fd.Reset();
            continue;
        }
        if (entry->file.empty() && !WriteBodyFile(*entry))
            continue;
        // The size of the file as written, from the descriptor still held.
        struct stat info {};
        const int found =
            entry->fd ? ::fstat(entry->fd.Get(), &info) : ::stat(entry->file.c_str(), &info);
        if (found != 0) {
            ::unlink(entry->file.c_str());
            entry->fd.Reset();
            continue;
        }
        rows.push_back({.url = entry->url,
                        .localFile = entry->file,
                        .type = entry->type,
                        .headers = entry->headers,
                        .size = static_cast<std::uint64_t>(info.st_size)});
        recordable.push_back(entry);
        recorded.insert(entry->url);
    }
    std::reverse(rows.begin(), rows.end());
    std::reverse(recordable.begin(), recordable.end());
    if (!rows.empty() && !recordable.front()->cache->CommitEntries(rows)) {
        // One entry the store refuses must not cost the others theirs: each is tried alone.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!recordable[i]->cache->CommitEntries({rows[i]}))
                ::unlink(recordable[i]->file.c_str());
        }
    }
    // The lock goes with the descriptor, after the entry names the file.
    for (Entry* entry : recordable)
        entry->fd.Reset();
    entries.clear();
}

bool CacheWriter::WriteBodyFile(Entry& entry) {
    std::optional<UrlCache::OpenFile> file = entry.cache->OpenEntryFile(entry.url, entry.extension);
    if (!file)
        return false;
    entry.file = std::move(file->path);
    entry.fd = std::move(file->fd);
    if (!WriteAll(entry.fd.Get(), entry.body.data(), entry.body.size())) {
        ::unlink(entry.file.c_str());
        entry.fd.Reset();
        return false;
    }
    entry.body = std::string();
    return true;
}

}  // namespace lumexo::inet
