#pragma once
// The proxy list of one toolbar instance: the entries in display order (removed ones kept, so
// handles stay valid), the reference copies of the test pages, the watchers told of changes,
// and the entry last shown as the browser's proxy on the page.
//
// The sequence, the marks, the watchers and the current entry are used on the user-interface
// thread only. Test threads reach the manager only through MatchesReference, which takes the
// reference lock; an entry's lock is always taken before the reference lock.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/hwnd.h"
#include "proxy/browser_proxy.h"
#include "proxy/proxy.h"
#include "proxy/proxy_watcher.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class DownloadBuffer;
class HtmlParserI;

enum class ReferenceComparison { kSame, kDiffers, kNoReference };

class ProxyManagerI {
  public:
    virtual ~ProxyManagerI() = default;
    // Prepares what harvesting needs; false when that fails.
    [[nodiscard]] virtual bool Init() = 0;
    // Destroys every entry, each waiting for its running test.
    virtual void Clear() = 0;
    virtual void AddWatcher(ProxyWatcherI* watcher) = 0;
    virtual void RemoveWatcher(ProxyWatcherI* watcher) = 0;
    // Entries, removed ones included.
    virtual int Count() const = 0;
    // The entry at `index`, or null outside 0 .. Count() - 1.
    virtual ProxyC* At(int index) const = 0;
    // The first entry, removed ones included, whose address is exactly `address`.
    virtual ProxyC* Find(std::u16string_view address) const = 0;
    // Adds an entry, or revives and updates the one with that address and moves it to the end.
    // Answers the entry listed under the address once the watchers have been told: null when a
    // watcher removed it again.
    virtual ProxyC* AddProxy(std::u16string_view address, double speed) = 0;
    virtual void SortByAddress() = 0;
    virtual void SortBySpeed() = 0;
    // Switches the browser to a direct connection.
    [[nodiscard]] virtual bool DisableBrowserProxy() = 0;
    // Queues every live entry that is not running for a test of `page`.
    virtual void TestAll(std::u16string_view page, int timeoutSeconds) = 0;
    // Starts queued tests (at most two running), redraws changed speed cells and tells the
    // watchers when any entry changed. Once a second while the page is shown.
    virtual void Tick(IWebBrowser2* browser) = 0;
    // Moves the page's check mark to `entry` (or none).
    virtual void SetCurrentProxy(IWebBrowser2* browser, ProxyC* entry) = 0;
    // Collects the host-and-port texts of the browser's page into the list.
    virtual void Harvest(HWND ownerWindow, IWebBrowser2* browser) = 0;
};

// How the manager redraws single cells of the shown proxies page; the page side implements it.
class ProxyPageCellsI {
  public:
    virtual void RedrawSpeedCell(IWebBrowser2* browser, const ProxyC& entry) = 0;
    virtual void RedrawEnableCell(IWebBrowser2* browser, ProxyC& entry) = 0;

  protected:
    ~ProxyPageCellsI() = default;
};

class ProxyManagerC final : public ProxyManagerI {
  public:
    static constexpr int kMaxRunningFromTick = 2;

    ProxyManagerC();
    // Clears the entries (waiting for running tests) and releases the reference copies.
    ~ProxyManagerC() override;
    ProxyManagerC(const ProxyManagerC&) = delete;
    ProxyManagerC& operator=(const ProxyManagerC&) = delete;

    [[nodiscard]] bool Init() override;
    void Clear() override;
    void AddWatcher(ProxyWatcherI* watcher) override;
    void RemoveWatcher(ProxyWatcherI* watcher) override;
    int Count() const override { return static_cast<int>(m_entries.size()); }
    ProxyC* At(int index) const override;
    ProxyC* Find(std::u16string_view address) const override;
    ProxyC* AddProxy(std::u16string_view address, double speed) override;
    void SortByAddress() override;
    void SortBySpeed() override;
    [[nodiscard]] bool DisableBrowserProxy() override;
    void TestAll(std::u16string_view page, int timeoutSeconds) override;
    void Tick(IWebBrowser2* browser) override;
    void SetCurrentProxy(IWebBrowser2* browser, ProxyC* entry) override;
    void Harvest(HWND ownerWindow, IWebBrowser2* browser) override;

    // The entry with that page handle, removed ones included; null for 0 or an unknown one.
    ProxyC* FindByHandle(int handle) const;
    // The entry last shown as the browser's proxy, or null.
    ProxyC* CurrentEntry() const { return m_current; }
    void SetCurrentEntry(ProxyC* entry) { m_current = entry; }
    // Who redraws cells of the page; null: nothing is redrawn.
    void SetPageCells(ProxyPageCellsI* cells) { m_cells = cells; }

    void NotifyListChanged();
    void NotifyCurrentProxyChanged();

    // Whether `address` is the browser's proxy, as IsBrowserProxy answers; inside a
    // BrowserProxySnapshot from the snapshot's one reading of the settings.
    bool MatchesBrowserProxy(std::u16string_view address);
    // Drops the snapshot's reading, so the next check reads the settings again. Called wherever
    // this process may have changed them: an entry's Apply, DisableBrowserProxy, and every
    // notification that reaches a watcher (a watcher may run anything).
    void ForgetBrowserProxyReading() { m_proxyReading.reset(); }

    // Lets a pass over the whole list (a load, a render) read the browser's proxy settings once
    // instead of once per entry. A change that another process makes during the pass is not
    // seen by it, just as a change right after a single read would not be; the registry watcher
    // reloads the list and redraws once it is made.
    class BrowserProxySnapshot {
      public:
        explicit BrowserProxySnapshot(ProxyManagerC& manager);
        ~BrowserProxySnapshot();
        BrowserProxySnapshot(const BrowserProxySnapshot&) = delete;
        BrowserProxySnapshot& operator=(const BrowserProxySnapshot&) = delete;

      private:
        ProxyManagerC& m_manager;
    };

    // Gathers the list-changed notifications of many changes in a row (an import) into one,
    // sent when the outermost batch ends and any was due, so the list is saved once.
    class ListChangeBatch {
      public:
        explicit ListChangeBatch(ProxyManagerC& manager);
        ~ListChangeBatch();
        ListChangeBatch(const ListChangeBatch&) = delete;
        ListChangeBatch& operator=(const ListChangeBatch&) = delete;

      private:
        ProxyManagerC& m_manager;
    };

    // Lets many AddProxy calls in a row (a load of the stored list, an import) move their
    // entries to the end in one pass instead of one move each, which costs a walk of the
    // sequence per entry. Each call records its move; the moves are made, in the order the calls
    // made them, when the outermost batch ends and before any watcher is told anything, so every
    // order a watcher or a caller sees is the one that moving each entry at once would give.
    // Inside a batch nothing but the watchers may read the order of the sequence.
    class EntryMoveBatch {
      public:
        explicit EntryMoveBatch(ProxyManagerC& manager);
        ~EntryMoveBatch();
        EntryMoveBatch(const EntryMoveBatch&) = delete;
        EntryMoveBatch& operator=(const EntryMoveBatch&) = delete;

      private:
        ProxyManagerC& m_manager;
    };

    // Whether `download` is byte for byte the reference copy of `page`, which is fetched
    // without a proxy on first use and kept. Called by test threads with their entry locked.
    bool MatchesReference(std::u16string_view page, int timeoutSeconds, DownloadBuffer* download) {
        return CompareWithReference(page, timeoutSeconds, download) == ReferenceComparison::kSame;
    }
    // The same comparison, telling a different page from a missing reference copy.
    ReferenceComparison CompareWithReference(std::u16string_view page,
                                             int timeoutSeconds,
                                             DownloadBuffer* download);
    // `url` fetched without a proxy: a buffer with one reference for the caller, or null.
    static DownloadBuffer* FetchReference(int timeoutSeconds, std::u16string_view url);

    const std::u16string& testPage() const { return m_testPage; }
    int timeoutSeconds() const { return m_timeoutSeconds; }

  private:
    // Moves the entries recorded by an EntryMoveBatch to the end, in the order of their last
    // recorded move.
    void MakePendingMoves();

    std::vector<std::unique_ptr<ProxyC>> m_entries;
    // Every entry by its address, so adding and finding do not walk the list. The keys view the
    // entries' own addresses, which never change while the entry lives; AddProxy never makes a
    // second entry with an address already listed.
    std::unordered_map<std::u16string_view, ProxyC*> m_byAddress;
    std::map<std::u16string, DownloadBuffer*> m_references;  // guarded by m_referenceLock
    std::u16string m_testPage;
    int m_timeoutSeconds = 0;
    std::mutex m_referenceLock;
    std::set<ProxyWatcherI*> m_watchers;
    ProxyC* m_current = nullptr;
    ProxyPageCellsI* m_cells = nullptr;
    int m_lastHandle = 0;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
    int m_moveBatchDepth = 0;
    // The moves to the end that wait for MakePendingMoves, in the order they were recorded; an
    // entry moved twice is in it twice.
    std::vector<const ProxyC*> m_pendingMoves;
    int m_snapshotDepth = 0;
    std::optional<BrowserProxyReading> m_proxyReading;  // only while m_snapshotDepth > 0
    // The page reader of Harvest, made by Init.
    std::unique_ptr<HtmlParserI> m_pageReader;
};

}  // namespace lumexo
