#pragma once
// The visited-URL editor's model: the history store's top-level visits, newest first, with runs
// of neighbouring visits to the same address folded into the first of the run, so that the
// editor shows one row per run and deleting that row deletes every visit of it.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

class UrlHistoryStg;
class VisitedUrlList;

// One history entry.
class VisitedUrlNodeC {
  public:
    virtual ~VisitedUrlNodeC() = default;
    // Removes the entry and everything folded into it from where it is kept.
    virtual void DeleteEntry() = 0;

    VisitedUrlList* owner = nullptr;    // the list that made it, not owned
    std::set<VisitedUrlNodeC*> merged;  // later entries folded into this one, not owned
    bool isMerged = false;              // folded into another entry, not shown
    std::u16string url;
    std::uint64_t time = 0;  // file time
    bool deleted = false;
    std::int32_t kind = 0;  // 1 for history entries
};

// An entry of the history store.
class StorageNodeC final : public VisitedUrlNodeC {
  public:
    static constexpr std::int32_t kHistoryKind = 1;
    void DeleteEntry() override;

    // The address as the store keeps it. The store compares addresses exactly, so an entry
    // listed without its trailing "/" is deleted by the address it was stored under.
    std::u16string storedUrl;
};

class VisitedUrlList {
  public:
    // Over the profile's history store, opened on first use.
    VisitedUrlList();
    // Over `store` (not owned; must outlive the list).
    explicit VisitedUrlList(UrlHistoryStg* store);
    ~VisitedUrlList();
    VisitedUrlList(const VisitedUrlList&) = delete;
    VisitedUrlList& operator=(const VisitedUrlList&) = delete;

    // Reads the top-level visits into the list (a trailing "/" of an address dropped) and
    // folds runs. A store that cannot be opened or read leaves the list as it was.
    void LoadHistory();

    // The entries in list order: the later time first, equal times by address with the greater
    // code unit first at the first difference, then in the order added.
    const std::vector<std::unique_ptr<VisitedUrlNodeC>>& Entries() const { return m_entries; }

    // The history store, opened on first use; null when it cannot be opened.
    UrlHistoryStg* Store();

  private:
    void Add(std::unique_ptr<VisitedUrlNodeC> entry);
    void FoldRuns();

    std::vector<std::unique_ptr<VisitedUrlNodeC>> m_entries;
    std::unique_ptr<UrlHistoryStg> m_ownStore;
    UrlHistoryStg* m_store = nullptr;
    bool m_ownsStore = true;
};

}  // namespace lumexo
