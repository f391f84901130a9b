#include "pagetools/visited_urls/visited_url_list.h"

#include <algorithm>

#include "platform/urlmon/url_history.h"

namespace lumexo {
namespace {

// Whether `a` comes before `b` in the list.
bool ComesBefore(const VisitedUrlNodeC& a, const VisitedUrlNodeC& b) {
    if (a.time != b.time)
        return a.time > b.time;
    // std::u16string compares by code unit: the greater one first.
    return a.url > b.url;
}

}  // namespace

void StorageNodeC::DeleteEntry() {
    if (owner) {
        if (UrlHistoryStg* store = owner->Store()) {
            // A failed delete is not reported: the row goes anyway, as the user asked.
            (void)store->DeleteUrl(storedUrl.empty() ? url : storedUrl, 0);
        }
    }
    deleted = true;
    for (VisitedUrlNodeC* entry : merged)
        entry->DeleteEntry();
}

VisitedUrlList::VisitedUrlList() = default;

VisitedUrlList::VisitedUrlList(UrlHistoryStg* store) : m_store(store), m_ownsStore(false) {}

VisitedUrlList::~VisitedUrlList() = default;

UrlHistoryStg* VisitedUrlList::Store() {
    if (!m_store && m_ownsStore) {
        m_ownStore = UrlHistoryStg::ForProfile();
        m_store = m_ownStore.get();
    }
    return m_store;
}

void VisitedUrlList::LoadHistory() {
    UrlHistoryStg* store = Store();
    if (!store)
        return;
    std::unique_ptr<EnumStatUrl> visits = store->EnumUrls();
    if (!visits)
        return;
    for (;;) {
        // The filter is set again before each step, as the store's enumerators expect.
        if (FAILED(visits->SetFilter(u"", STATURLFLAG_ISTOPLEVEL)))
            break;
        STATURL visit;
        std::uint32_t fetched = 0;
        if (visits->Next(1, &visit, &fetched) != S_OK || fetched != 1)
            break;
        if (visit.pwcsUrl.empty())
            continue;
        auto entry = std::make_unique<StorageNodeC>();
        entry->owner = this;
        entry->storedUrl = visit.pwcsUrl;
        entry->url = std::move(visit.pwcsUrl);
        if (entry->url.ends_with(u'/'))
            entry->url.pop_back();
        entry->time = visit.ftLastUpdated;
        entry->kind = StorageNodeC::kHistoryKind;
        Add(std::move(entry));
    }
    FoldRuns();
}

void VisitedUrlList::Add(std::unique_ptr<VisitedUrlNodeC> entry) {
    // After every entry that does not come after it: equal entries keep their order.
    auto place = std::upper_bound(
        m_entries.begin(), m_entries.end(), entry,
        [](const auto& added, const auto& listed) { return ComesBefore(*added, *listed); });
    m_entries.insert(place, std::move(entry));
}

void VisitedUrlList::FoldRuns() {
    VisitedUrlNodeC* runStart = nullptr;
    for (const auto& entry : m_entries) {
        if (runStart && entry->url == runStart->url) {
            runStart->merged.insert(entry.get());
            entry->isMerged = true;
        } else {
            runStart = entry.get();
        }
    }
}

}  // namespace lumexo
