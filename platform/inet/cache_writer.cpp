#include "platform/inet/cache_writer.h"

#include <unistd.h>

#include <chrono>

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

void CacheWriter::Sweep(std::unique_ptr<UrlCache> cache) {
    if (cache)
        Push(SweepJob{std::move(cache)});
}

void CacheWriter::Flush() {
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_handedOver;
    m_done.wait(lock, [&] { return m_finished >= target; });
}

void CacheWriter::Push(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_handedOver;
    }
    m_wake.notify_one();
}

void CacheWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;  // stopping, and everything handed over is done
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        Do(job);
        lock.lock();
        ++m_finished;
        m_done.notify_all();
    }
}

void CacheWriter::Do(Job& job) {
    if (Entry* entry = std::get_if<Entry>(&job)) {
        if (!entry->cache->CommitEntry(entry->url, entry->file, entry->type, entry->headers))
            ::unlink(entry->file.c_str());
        // The lock goes with the descriptor, after the entry names the file.
        entry->fd.Reset();
    } else if (Removal* removal = std::get_if<Removal>(&job)) {
        ::unlink(removal->file.c_str());
        removal->fd.Reset();
    } else if (SweepJob* sweep = std::get_if<SweepJob>(&job)) {
        SweepCacheLeftovers(*sweep->cache, kLeftoverAge);
    }
}

}  // namespace lumexo::inet
