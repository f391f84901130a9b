// The cache editor: kinds and days of entries, the day lines, deleting by day and kind, where
// the selection goes after a refill, and the Show Cookies dialog. Over the profile's real URL
// cache and cookie store, written with a test clock.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "pagetools/cache/cache_days.h"
#include "pagetools/cache/dlg_edit_cache.h"
#include "pagetools/cache/dlg_show_files.h"
#include "pagetools/cache/tab_stop_list.h"
#include "platform/base/text.h"
#include "platform/base/wall_clock.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/inet_database.h"
#include "platform/inet/url_cache.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

// Noon UTC of 2024-03-04 (a Monday) and the days after it, so no time zone moves the day.
constexpr std::int64_t kMonday = 1'709'553'600'000;
constexpr std::int64_t kDayMs = 86'400'000;

CacheDay Day(int year, int month, int day) {
    return {year, month, day, 0};
}

class CacheEditorTest : public ::testing::Test {
  protected:
    void AddFile(const std::u16string& url, std::int64_t when) {
        ManualWallClock clock(when);
        inet::UrlCache cache(inet::InetDatabase::ForProfile(), clock);
        std::optional<std::string> file = cache.CreateEntryFile(url, u"htm");
        ASSERT_TRUE(file);
        std::ofstream(*file) << "<html><body>cached</body></html>";
        ASSERT_TRUE(cache.CommitEntry(url, *file, NORMAL_CACHE_ENTRY, u""));
    }
    void AddCookie(const std::u16string& url, std::int64_t when) {
        ManualWallClock clock(when);
        inet::CookieStore cookies(inet::InetDatabase::ForProfile(), clock);
        ASSERT_TRUE(cookies.SetCookie(url, u"id=1; expires=Fri, 01 Jan 2100 00:00:00 GMT",
                                      inet::CookieSource::kCaller));
    }
    void AddHistory(const std::u16string& url, std::int64_t when) {
        ManualWallClock clock(when);
        inet::UrlCache cache(inet::InetDatabase::ForProfile(), clock);
        ASSERT_TRUE(cache.CommitEntry(url, "", URLHISTORY_CACHE_ENTRY, u""));
    }

    test::TempProfile profile;
};

TEST_F(CacheEditorTest, DaysCountFilesAndCookiesButNoHistory) {
    AddFile(u"http://one.test/a.htm", kMonday);
    AddCookie(u"http://one.test/", kMonday);
    AddCookie(u"http://two.test/", kMonday);
    AddHistory(u"Visited: user@http://one.test/", kMonday);
    AddFile(u"http://one.test/b.htm", kMonday + kDayMs);
    AddFile(u"http://one.test/c.htm", kMonday + kDayMs);
    const DaySummary summary = SummariseCache();
    ASSERT_EQ(summary.size(), 2u);
    struct {
        CacheDay day;
        const char16_t* line;
    } const kLines[] = {
        {Day(2024, 3, 4), u"Mon\tMar 04\t1 file\t2 cookies"},
        {Day(2024, 3, 5), u"Tue\tMar 05\t2 files\t0 cookies"},
    };
    for (const auto& l : kLines) {
        auto found = summary.find(l.day);
        ASSERT_NE(found, summary.end()) << U8(l.line);
        EXPECT_EQ(DayLineText(found->first, found->second), l.line);
    }
}

TEST_F(CacheEditorTest, TheSelectionFollowsTheDaysThatRemain) {
    const std::vector<CacheDay> lines = {Day(2024, 3, 1), Day(2024, 3, 2), Day(2024, 3, 4)};
    struct {
        const char* name;
        std::vector<CacheDay> lines;
        std::set<CacheDay> before;
        std::vector<int> selected;
        int remembered;
    } const kCases[] = {
        {"days still there", lines, {Day(2024, 3, 1), Day(2024, 3, 4)}, {0, 2}, 0},
        {"a middle day gone: the next one", lines, {Day(2024, 3, 3)}, {2}, 2},
        {"the last day gone: the one before", lines, {Day(2024, 3, 9)}, {2}, 2},
        {"the first day gone: the new first", lines, {Day(2024, 2, 1)}, {0}, 0},
        {"an empty list", {}, {Day(2024, 3, 1)}, {}, -1},
    };
    for (const auto& c : kCases) {
        const RestoredSelection restored = RestoreSelection(c.lines, c.before);
        EXPECT_EQ(restored.selected, c.selected) << c.name;
        EXPECT_EQ(restored.remembered, c.remembered) << c.name;
    }
    std::vector<CacheDay> many;
    for (int d = 1; d <= 20; ++d)
        many.push_back(Day(2024, 3, d));
    EXPECT_EQ(RestoreSelection(many, {Day(2024, 3, 12)}).topIndex, 6) << "sixth line visible";
    EXPECT_EQ(RestoreSelection(many, {Day(2024, 3, 3)}).topIndex, 0);
}

TEST_F(CacheEditorTest, DeletingTheOnlySelectedDaysFilesSelectsTheFollowingDay) {
    AddFile(u"http://one.test/a.htm", kMonday);
    AddFile(u"http://one.test/b.htm", kMonday + kDayMs);
    AddCookie(u"http://two.test/", kMonday + 2 * kDayMs);
    DlgEditCacheC dialog(nullptr);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.dayList().count(), 3);
    auto* deleteFiles = static_cast<QPushButton*>(automation::FindControlById(&dialog, 1083));
    EXPECT_FALSE(deleteFiles->isEnabled()) << "nothing selected";
    dialog.dayList().item(1)->setSelected(true);
    EXPECT_TRUE(deleteFiles->isEnabled());
    EXPECT_TRUE(automation::ClickButton(deleteFiles));
    ASSERT_EQ(dialog.dayList().count(), 2);
    EXPECT_EQ(dialog.lineDays()[1], Day(2024, 3, 6));
    ASSERT_EQ(dialog.dayList().selectedItems().size(), 1);
    EXPECT_TRUE(dialog.dayList().item(1)->isSelected()) << "the following day";
    // Deleting cookies of a day that has none changes nothing.
    dialog.dayList().clearSelection();
    dialog.dayList().item(0)->setSelected(true);
    EXPECT_TRUE(automation::ClickButton(automation::FindControlById(&dialog, 1082)));
    EXPECT_EQ(dialog.dayList().count(), 2);
}

TEST_F(CacheEditorTest, ShowCookiesListsCookiesOnlyAndDeleteAllRefillsTheDays) {
    AddFile(u"http://one.test/a.htm", kMonday);
    AddCookie(u"http://one.test/", kMonday);
    AddCookie(u"http://two.test/", kMonday);
    AddFile(u"http://one.test/b.htm", kMonday + kDayMs);
    DlgEditCacheC dialog(nullptr);
    dialog.OnInitDialog();
    dialog.dayList().item(0)->setSelected(true);
    std::vector<std::u16string> listed;
    std::u16string caption;
    std::u16string label;
    automation::RunWhenModalShown([&](QWidget* modal) {
        caption = FromQString(modal->windowTitle());
        label = automation::GetControlText(automation::FindControlById(modal, 1110));
        auto* list = static_cast<QListWidget*>(automation::FindControlById(modal, 1086));
        for (int i = 0; i < list->count(); ++i)
            listed.push_back(FromQString(list->item(i)->text()));
        EXPECT_TRUE(automation::ClickButtonByText(modal, u"Delete All"));
        EXPECT_EQ(list->count(), 0);
        EXPECT_TRUE(automation::ClickButtonByText(modal, u"Close"));
    });
    EXPECT_TRUE(automation::ClickButton(automation::FindControlById(&dialog, 1085)));
    EXPECT_EQ(caption, u"Show Cookies");
    EXPECT_EQ(label, u"Cookies:");
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& url : listed)
        EXPECT_TRUE(url.starts_with(u"Cookie:")) << U8(url);
    ASSERT_EQ(dialog.dayList().count(), 2);
    EXPECT_EQ(FromQString(dialog.dayList().item(0)->text()), u"Mon\tMar 04\t1 file\t0 cookies");
    EXPECT_TRUE(dialog.dayList().item(0)->isSelected());
}

TEST_F(CacheEditorTest, ShowFilesDeletesTheSelectedEntryAndSelectsTheNext) {
    for (auto url : {u"http://one.test/a.htm", u"http://one.test/b.htm", u"http://one.test/c.htm"})
        AddFile(url, kMonday);
    DlgShowFilesC dialog(nullptr, {Day(2024, 3, 4)}, CacheKind::kFiles);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.urlList().count(), 3);
    EXPECT_EQ(FromQString(dialog.windowTitle()), u"Show Files");
    dialog.urlList().item(1)->setSelected(true);
    dialog.OnDelete();
    EXPECT_TRUE(dialog.deleted());
    ASSERT_EQ(dialog.urlList().count(), 2);
    EXPECT_EQ(FromQString(dialog.urlList().item(1)->text()), u"http://one.test/c.htm");
    EXPECT_TRUE(dialog.urlList().item(1)->isSelected());
    EXPECT_EQ(CacheUrlsOf({Day(2024, 3, 4)}, CacheKind::kFiles),
              (std::set<std::u16string>{u"http://one.test/a.htm", u"http://one.test/c.htm"}));
}

}  // namespace
}  // namespace lumexo
