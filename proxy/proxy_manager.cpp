/*
 * Keeps an ordered proxy list: m_entries owns each entry, while the address index, the waiting
 * moves and the current entry only point at it, so whatever destroys entries must clear those too.
 * TestAll merely queues; Tick, called repeatedly, starts the tests and reports their changes.
 * Before telling watchers, both Notify methods bring the order up to date and drop the kept
 * reading of the browser settings. The nested guard classes count depth, and the destructor that
 * returns the count to zero does the postponed work.
 */
#include "proxy/proxy_manager.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "broker/client/broker_client.h"
#include "pagetools/html/html_parser.h"
#include "proxy/browser_proxy.h"
#include "proxy/harvest_prompt.h"
#include "proxy/http/download_buffer.h"
#include "proxy/proxy_sort.h"

namespace lumexo {

ProxyManagerC::ProxyManagerC() = default;

ProxyManagerC::~ProxyManagerC() {
    // Destroying the entries waits for their tests, and a test may need the reference lock to
    // finish; taking the lock before Clear could therefore block both for good.
    Clear();
    std::lock_guard lock(m_referenceLock);
    for (auto& [page, buffer] : m_references)
        buffer->Release();
    m_references.clear();
}

bool ProxyManagerC::Init() {
    auto reader = std::make_unique<HtmlParserC>();
    if (!reader->InitParser())
        return false;
    m_pageReader = std::move(reader);
    return true;
}

void ProxyManagerC::Clear() {
    // The index keys view text inside the entries, so they go first. m_lastHandle is not reset: a
    // handle from before the clear finds no later entry.
    m_current = nullptr;
    m_byAddress.clear();
    m_pendingMoves.clear();
    // Each entry waits for its own test while it is destroyed.
    m_entries.clear();
}

void ProxyManagerC::AddWatcher(ProxyWatcherI* watcher) {
    m_watchers.insert(watcher);
}

void ProxyManagerC::RemoveWatcher(ProxyWatcherI* watcher) {
    m_watchers.erase(watcher);
}

ProxyC* ProxyManagerC::At(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

ProxyC* ProxyManagerC::Find(std::u16string_view address) const {
    const auto found = m_byAddress.find(address);
    return found != m_byAddress.end() ? found->second : nullptr;
}

ProxyC* ProxyManagerC::FindByHandle(int handle) const {
    if (handle == 0)
        return nullptr;
    for (const auto& entry : m_entries) {
        if (entry->Handle() == handle)
            return entry.get();
    }
    return nullptr;
}

ProxyC* ProxyManagerC::AddProxy(std::u16string_view address, double speed) {
    if (ProxyC* entry = Find(address)) {
        if (entry->GetRemoval() == kRemoved)
            entry->SetState(kUntested);
        entry->UpdateSpeed(speed);
        if (entry->GetRemoval() != kLive) {
            // Reviving tells the watchers, and a watcher may change the list, even clear it:
            // go on only with the entry that is still listed under the address.
            const int handle = entry->Handle();
            entry->SetRemoval(kLive);
            entry = Find(address);
            // A new entry may lie at the old one's memory address, so handles decide. Another
            // entry now listed under the address is answered as it stands, without a move.
            if (!entry || entry->Handle() != handle)
                return entry;
        }
        if (m_moveBatchDepth > 0) {
            m_pendingMoves.push_back(entry);
            return entry;
        }
        // The watchers may have changed the sequence: find the entry again before moving it.
        auto at = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const auto& e) { return e.get() == entry; });
        // Emptying the slot before erase keeps the entry alive: A B C with A added again becomes B
        // C A.
        std::unique_ptr<ProxyC> moved = std::move(*at);
        m_entries.erase(at);
        m_entries.push_back(std::move(moved));
        return entry;
    }
    m_entries.push_back(
        std::make_unique<ProxyC>(this, std::u16string(address), speed, ++m_lastHandle));
    ProxyC* entry = m_entries.back().get();
    // The key must view the entry's own text, not the parameter's, which may be gone after this
    // call.
    m_byAddress.emplace(entry->GetAddress(), entry);
    // Appended now, it still has to come after the entries whose moves are waiting; with none
    // waiting it is in its place already.
    if (m_moveBatchDepth > 0 && !m_pendingMoves.empty())
        m_pendingMoves.push_back(entry);
    NotifyListChanged();
    // What the watchers left under the address.
    return Find(address);
}

void ProxyManagerC::SortByAddress() {
    SortEntriesByAddress(m_entries);
    NotifyListChanged();
}

void ProxyManagerC::SortBySpeed() {
    SortEntriesBySpeed(m_entries);
    NotifyListChanged();
}

bool ProxyManagerC::DisableBrowserProxy() {
    // Even a refused switch may have changed part of the settings.
    const bool cleared = ClearBrowserProxy(kBrokerId);
    ForgetBrowserProxyReading();
    if (!cleared)
        return false;
    NotifyCurrentProxyChanged();
    return true;
}

// Starts nothing itself: page and timeout wait here for Tick, and a later call replaces them for
// entries still queued.
void ProxyManagerC::TestAll(std::u16string_view page, int timeoutSeconds) {
    m_testPage = std::u16string(page);
    m_timeoutSeconds = timeoutSeconds;
    for (const auto& entry : m_entries) {
        if (entry->IsLive() && entry->GetState() != kRunning)
            entry->SetState(kQueued);
    }
}

void ProxyManagerC::Tick(IWebBrowser2* browser) {
    int queued = 0;
    int running = 0;
    for (const auto& entry : m_entries) {
        if (!entry->IsLive())
            continue;
        const ProxyTestState state = entry->GetState();
        queued += state == kQueued;
        running += state == kRunning;
    }
    // With five queued and one running, one test starts and four wait for a later tick. The counts
    // are not taken again, so a test ending during the loop frees its place only at the next tick.
    for (size_t i = 0; i < m_entries.size() && queued > 0 && running < kMaxRunningFromTick; ++i) {
        ProxyC& entry = *m_entries[i];
        if (entry.IsLive() && entry.GetState() == kQueued) {
            entry.StartTest(m_testPage, m_timeoutSeconds);
            --queued;
            ++running;
        }
    }
    bool anyChanged = false;
    for (const auto& entry : m_entries) {
        if (!entry->IsLive() || !entry->TakeChanged())
            continue;
        anyChanged = true;
        if (m_cells)
            m_cells->RedrawSpeedCell(browser, *entry);
    }
    // Sent after the loop, because a watcher may change the list and so invalidate the iteration.
    if (anyChanged)
        NotifyListChanged();
}

void ProxyManagerC::SetCurrentProxy(IWebBrowser2* browser, ProxyC* entry) {
    if (m_current && m_cells)
        m_cells->RedrawEnableCell(browser, *m_current);
    m_current = entry;
    if (m_current && m_cells)
        m_cells->RedrawEnableCell(browser, *m_current);
}

void ProxyManagerC::Harvest(HWND ownerWindow, IWebBrowser2* browser) {
    HarvestIntoList(*this, m_pageReader.get(), ownerWindow, browser);
}

ProxyManagerC::ListChangeBatch::ListChangeBatch(ProxyManagerC& manager) : m_manager(manager) {
    ++m_manager.m_batchDepth;
}

ProxyManagerC::ListChangeBatch::~ListChangeBatch() {
    if (--m_manager.m_batchDepth == 0 && m_manager.m_batchChanged) {
        // Reset first, so a batch that a watcher opens in turn starts with nothing due.
        m_manager.m_batchChanged = false;
        m_manager.NotifyListChanged();
    }
}

void ProxyManagerC::NotifyListChanged() {
    if (m_batchDepth > 0) {
        m_batchChanged = true;
        return;
    }
    if (m_watchers.empty())
        return;
    MakePendingMoves();
    ForgetBrowserProxyReading();
    // A copy: a watcher may add or remove watchers while it is told.
    const std::vector<ProxyWatcherI*> watchers(m_watchers.begin(), m_watchers.end());
    for (ProxyWatcherI* watcher : watchers) {
        // A watcher removed by an earlier one may no longer exist, so only its pointer value is
        // looked up. One added meanwhile first hears of the next change.
        if (m_watchers.count(watcher))
            watcher->OnListChanged();
    }
}

// Unlike the list notification this ignores m_batchDepth, so it goes out at once even inside a
// ListChangeBatch.
void ProxyManagerC::NotifyCurrentProxyChanged() {
    MakePendingMoves();
    ForgetBrowserProxyReading();
    const std::vector<ProxyWatcherI*> watchers(m_watchers.begin(), m_watchers.end());
    for (ProxyWatcherI* watcher : watchers) {
        if (m_watchers.count(watcher))
            watcher->OnCurrentProxyChanged();
    }
}

ProxyManagerC::EntryMoveBatch::EntryMoveBatch(ProxyManagerC& manager) : m_manager(manager) {
    ++m_manager.m_moveBatchDepth;
}

ProxyManagerC::EntryMoveBatch::~EntryMoveBatch() {
    if (--m_manager.m_moveBatchDepth == 0)
        m_manager.MakePendingMoves();
}

// Example: in A B C D with the moves B, A, B recorded, the last moves are A at 1 and B at 2. C and
// D close up at the front, slot 0 stays empty, and the result is C D A B, as three single moves
// would give.
void ProxyManagerC::MakePendingMoves() {
    if (m_pendingMoves.empty())
        return;
    // Each moved entry with the position of its last move, sorted by entry for the lookups below.
    std::vector<std::pair<const ProxyC*, size_t>> lastMoves;
    lastMoves.reserve(m_pendingMoves.size());
    for (size_t i = m_pendingMoves.size(); i-- > 0;)
        lastMoves.emplace_back(m_pendingMoves[i], i);
    const auto byEntry = [](const auto& a, const auto& b) {
        return std::less<const ProxyC*>()(a.first, b.first);
    };
    // Stable, so the first of each entry's run is its last move.
    std::stable_sort(lastMoves.begin(), lastMoves.end(), byEntry);
    lastMoves.erase(std::unique(lastMoves.begin(), lastMoves.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    lastMoves.end());

    // The entries that stay keep their order at the front; the moved ones go to the slots of
    // their last moves and follow in that order.
    std::vector<std::unique_ptr<ProxyC>> moved(m_pendingMoves.size());
    size_t kept = 0;
    // kept never passes the reading position, so a write lands only on a slot already emptied or
    // on the entry itself, and unique_ptr survives a move to itself.
    for (std::unique_ptr<ProxyC>& entry : m_entries) {
        const std::pair<const ProxyC*, size_t> key{entry.get(), 0};
        const auto found = std::lower_bound(lastMoves.begin(), lastMoves.end(), key, byEntry);
        if (found != lastMoves.end() && found->first == entry.get())
            moved[found->second] = std::move(entry);
        else
            m_entries[kept++] = std::move(entry);
    }
    m_entries.resize(kept);
    for (std::unique_ptr<ProxyC>& entry : moved) {
        if (entry)
            m_entries.push_back(std::move(entry));
    }
    m_pendingMoves.clear();
}

bool ProxyManagerC::MatchesBrowserProxy(std::u16string_view address) {
    if (m_snapshotDepth == 0)
        return IsBrowserProxy(address);
    // Read at the first question, not when the snapshot opens; a reading dropped midway is
    // likewise taken again by the next question.
    if (!m_proxyReading)
        m_proxyReading = BrowserProxyReading::Read();
    return m_proxyReading->Matches(address);
}

ProxyManagerC::BrowserProxySnapshot::BrowserProxySnapshot(ProxyManagerC& manager)
    : m_manager(manager) {
    ++m_manager.m_snapshotDepth;
}

ProxyManagerC::BrowserProxySnapshot::~BrowserProxySnapshot() {
    if (--m_manager.m_snapshotDepth == 0)
        m_manager.ForgetBrowserProxyReading();
}

}  // namespace lumexo
