// The history store: visits recorded with title, time and level; enumeration newest first with
// the top-level and prefix filters; deletion by URL; persistence in the profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/base/process_environment.h"
#include "platform/base/wall_clock.h"
#include "platform/urlmon/url_history.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr std::int64_t kStartMs = 1700000000000;  // 2023-11-14

// Gives each test an empty profile, a clock that moves only when told to, and a store opened on
// the profile's history file. Visits get their times from that clock, so both order and timestamps
// can be compared exactly.
class UrlHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = UrlHistoryStg::Open(profile.path() + "/history.db", &clock);
        ASSERT_TRUE(store);
    }

    // Every entry the enumeration answers with `filter`, one Next at a time.
    std::vector<STATURL> Enumerate(DWORD filter, std::u16string_view prefix = u"") {
        std::vector<STATURL> entries;
        // A new enumeration for each call, so it starts at the newest entry and reflects what was
        // added or deleted before. The filter has to be set before the first Next.
        auto enumeration = store->EnumUrls();
        EXPECT_TRUE(SUCCEEDED(enumeration->SetFilter(prefix, filter)));
        STATURL entry;
        std::uint32_t fetched = 0;
        while (enumeration->Next(1, &entry, &fetched) == S_OK && fetched == 1)
            entries.push_back(entry);
        return entries;
    }
    // Reduces entries to their URLs, so that order and content can be compared in a single step.
    static std::vector<std::u16string> Urls(const std::vector<STATURL>& entries) {
        std::vector<std::u16string> urls;
        for (const auto& entry : entries)
            urls.push_back(entry.pwcsUrl);
        return urls;
    }

    // Members are destroyed in reverse order, so the store goes first, while the clock it was
    // given a pointer to and the profile that holds its file still exist. Keep the store last.
    test::TempProfile profile;
    ManualWallClock clock{kStartMs};
    std::unique_ptr<UrlHistoryStg> store;
};

TEST_F(UrlHistoryTest, EnumeratesVisitsNewestFirstWithTheirTitleTimeAndLevel) {
    ASSERT_EQ(store->AddUrl(u"http://a.test/", u"A", VisitKind::kTopLevel), S_OK);
    // Moving the clock gives each visit a time of its own, without which "newest first" would not
    // settle the order.
    clock.Advance(1000);
    ASSERT_EQ(store->AddUrl(u"http://a.test/frame.htm", u"F", VisitKind::kFrame), S_OK);
    clock.Advance(1000);
    ASSERT_EQ(store->AddUrl(u"http://b.test/", u"B", VisitKind::kTopLevel), S_OK);

    auto all = Enumerate(0);
    EXPECT_EQ(Urls(all), (std::vector<std::u16string>{u"http://b.test/", u"http://a.test/frame.htm",
                                                      u"http://a.test/"}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].pwcsTitle, u"B");
    // The third visit came after two steps of 1000 ms, hence the start plus 2000.
    EXPECT_EQ(all[0].ftLastVisited, FileTimeFromUnixMs(kStartMs + 2000));
    EXPECT_EQ(all[0].ftLastUpdated, all[0].ftLastVisited);
    EXPECT_EQ(all[0].dwFlags, STATURLFLAG_ISTOPLEVEL);
    // A frame visit carries no flag, which is why the top-level filter below leaves it out.
    EXPECT_EQ(all[1].dwFlags, 0u);

    EXPECT_EQ(Urls(Enumerate(STATURLFLAG_ISTOPLEVEL)),
              (std::vector<std::u16string>{u"http://b.test/", u"http://a.test/"}));
    // The prefix filter keeps both visits under a.test, the frame included, because no level is
    // asked for here.
    EXPECT_EQ(Urls(Enumerate(0, u"http://a.test/")),
              (std::vector<std::u16string>{u"http://a.test/frame.htm", u"http://a.test/"}));
}

TEST_F(UrlHistoryTest, EachVisitIsAnEntryAndDeleteRemovesAllOfAUrl) {
    EXPECT_TRUE(SUCCEEDED(store->AddUrl(u"http://a.test/", u"A", VisitKind::kTopLevel)));
    clock.Advance(10);
    EXPECT_TRUE(SUCCEEDED(store->AddUrl(u"http://b.test/", u"B", VisitKind::kTopLevel)));
    clock.Advance(10);
    // The same URL again, with another title. It does not replace the first visit but adds a third
    // entry.
    EXPECT_TRUE(SUCCEEDED(store->AddUrl(u"http://a.test/", u"A again", VisitKind::kTopLevel)));
    EXPECT_EQ(Urls(Enumerate(0)), (std::vector<std::u16string>{u"http://a.test/", u"http://b.test/",
                                                               u"http://a.test/"}));

    // URLs are compared with regard to case. The call still answers S_OK, so only the count below
    // shows that nothing was removed.
    EXPECT_EQ(store->DeleteUrl(u"http://A.test/"), S_OK) << "another spelling deletes nothing";
    EXPECT_EQ(Enumerate(0).size(), 3u);
    EXPECT_EQ(store->DeleteUrl(u"http://a.test/"), S_OK);
    // One call removed both visits to a.test, the older and the newer.
    EXPECT_EQ(Urls(Enumerate(0)), (std::vector<std::u16string>{u"http://b.test/"}));
    EXPECT_EQ(store->DeleteUrl(u"http://a.test/"), S_OK) << "deleting nothing is no error";
}

TEST_F(UrlHistoryTest, QueryAnswersTheLatestVisit) {
    STATURL entry;
    // S_FALSE is a success code, so SUCCEEDED would not tell "not found" from a hit. Compare the
    // exact value.
    EXPECT_EQ(store->QueryUrl(u"http://a.test/", &entry), S_FALSE);
    EXPECT_TRUE(SUCCEEDED(store->AddUrl(u"http://a.test/", u"Old", VisitKind::kTopLevel)));
    clock.Advance(5000);
    // The later visit is a frame visit on purpose: title and time are taken from it, while the
    // top-level flag comes from the earlier one.
    EXPECT_TRUE(SUCCEEDED(store->AddUrl(u"http://a.test/", u"New", VisitKind::kFrame)));
    ASSERT_EQ(store->QueryUrl(u"http://a.test/", &entry), S_OK);
    EXPECT_EQ(entry.pwcsTitle, u"New");
    EXPECT_EQ(entry.ftLastVisited, FileTimeFromUnixMs(kStartMs + 5000));
    EXPECT_EQ(entry.dwFlags, STATURLFLAG_ISTOPLEVEL) << "one top-level visit makes it top-level";
    // An empty URL is refused with an error instead of being stored.
    EXPECT_EQ(store->AddUrl(u"", u"", VisitKind::kTopLevel), E_INVALIDARG);
}

TEST_F(UrlHistoryTest, NextFetchesInBatchesAndTellsTheEnd) {
    // Adds pages a to e one millisecond apart, so the enumeration answers them as e, d, c, b, a.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(SUCCEEDED(store->AddUrl(
            u"http://h.test/" + std::u16string(1, char16_t(u'a' + i)), u"", VisitKind::kTopLevel)));
        clock.Advance(1);
    }
    auto enumeration = store->EnumUrls();
    STATURL batch[3];
    std::uint32_t fetched = 0;
    EXPECT_EQ(enumeration->Next(3, batch, &fetched), S_OK);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(batch[0].pwcsUrl, u"http://h.test/e");
    // Only b and a are left for a request of three. A batch that is not full answers S_FALSE but
    // still delivers entries, so a caller has to look at `fetched` before stopping.
    EXPECT_EQ(enumeration->Next(3, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(batch[1].pwcsUrl, u"http://h.test/a");
    // Back at the start, skipping four passes e, d, c and b, so the next entry is a. After it
    // nothing is left, and skipping one more answers S_FALSE.
    EXPECT_EQ(enumeration->Reset(), S_OK);
    EXPECT_EQ(enumeration->Skip(4), S_OK);
    EXPECT_EQ(enumeration->Next(1, batch, &fetched), S_OK);
    EXPECT_EQ(batch[0].pwcsUrl, u"http://h.test/a");
    EXPECT_EQ(enumeration->Skip(1), S_FALSE);
}

TEST_F(UrlHistoryTest, VisitsPersistInTheProfile) {
    // Lets go of the fixture's store first, so that the visit is written and read through
    // ForProfile alone.
    store.reset();
    auto first = UrlHistoryStg::ForProfile();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->AddUrl(u"file:///tmp/x.htm", u"X", VisitKind::kTopLevel), S_OK);
    // Released before the profile's history is opened again, so the entry found below must have
    // been kept by the profile and not by this object.
    first.reset();
    auto reopened = UrlHistoryStg::ForProfile();
    ASSERT_TRUE(reopened);
    STATURL entry;
    ASSERT_EQ(reopened->QueryUrl(u"file:///tmp/x.htm", &entry), S_OK);
    EXPECT_EQ(entry.pwcsTitle, u"X");
}

// The process's store is one connection per profile: every caller gets the same store, which
// sees what other connections wrote, and a new profile gets a store of its own.
TEST_F(UrlHistoryTest, SharedStoreIsOnePerProfile) {
    // Written through the fixture's own store, not the shared one. Finding it below shows that
    // both work on the same history file.
    ASSERT_EQ(store->AddUrl(u"http://h.test/shared", u"S", VisitKind::kTopLevel), S_OK);
    std::shared_ptr<UrlHistoryStg> first = UrlHistoryStg::SharedForProfile();
    ASSERT_TRUE(first);
    EXPECT_EQ(UrlHistoryStg::SharedForProfile(), first);
    STATURL entry;
    EXPECT_EQ(first->QueryUrl(u"http://h.test/shared", &entry), S_OK);
    {
        // While this second profile exists, SharedForProfile answers for it, so the store differs
        // and knows nothing of the visit recorded in the first profile.
        test::TempProfile other;
        std::shared_ptr<UrlHistoryStg> second = UrlHistoryStg::SharedForProfile();
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->QueryUrl(u"http://h.test/shared", &entry), S_FALSE);
    }
    // The first store is still usable by those who hold it.
    EXPECT_EQ(first->AddUrl(u"http://h.test/later", u"L", VisitKind::kTopLevel), S_OK);
}

// A low-integrity process keeps its visits in a history of its own and cannot open the one that
// medium processes share.
TEST_F(UrlHistoryTest, TheLowLevelHasAHistoryOfItsOwn) {
    ASSERT_EQ(store->AddUrl(u"http://h.test/medium", u"M", VisitKind::kTopLevel), S_OK);
    store.reset();
    // Sets the integrity level for the length of a scope. The destructor removes the variable even
    // when an ASSERT returns early; otherwise later tests in this process would run at the low
    // level.
    struct RunAtLow {
        RunAtLow() { ::setenv(kEnvIntegrity, "low", 1); }
        ~RunAtLow() { ::unsetenv(kEnvIntegrity); }
    };
    STATURL entry;
    {
        RunAtLow low;
        // Opening the medium history by its path fails at the low level and answers no store.
        EXPECT_FALSE(UrlHistoryStg::Open(profile.path() + "/history.db"));
        // Both ways to reach the profile's store are tried, since each has to pick the low history
        // by itself.
        for (bool shared : {false, true}) {
            std::shared_ptr<UrlHistoryStg> lowStore;
            if (shared)
                lowStore = UrlHistoryStg::SharedForProfile();
            else
                lowStore = UrlHistoryStg::ForProfile();
            ASSERT_TRUE(lowStore) << "shared " << shared;
            // S_FALSE, not an error: the low store works but does not contain the medium visit.
            EXPECT_EQ(lowStore->QueryUrl(u"http://h.test/medium", &entry), S_FALSE)
                << "shared " << shared;
            ASSERT_EQ(lowStore->AddUrl(u"http://h.test/low", u"L", VisitKind::kTopLevel), S_OK);
        }
    }
    // The scope above has ended, so this call runs at the medium level again and gets the medium
    // history.
    std::shared_ptr<UrlHistoryStg> medium = UrlHistoryStg::SharedForProfile();
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->QueryUrl(u"http://h.test/medium", &entry), S_OK);
    // The separation holds in the other direction too: what was added at the low level does not
    // appear here.
    EXPECT_EQ(medium->QueryUrl(u"http://h.test/low", &entry), S_FALSE);
}

}  // namespace
}  // namespace lumexo
