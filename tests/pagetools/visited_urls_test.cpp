// The visited-URL editor: folding of neighbouring visits, the trailing "/", sorting, deleting
// rows, and closing with the owner window. Over a real history store with a test clock.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>

#include "pagetools/visited_urls/dlg_edit_visited_urls.h"
#include "pagetools/visited_urls/visited_url_list.h"
#include "platform/base/text.h"
#include "platform/base/wall_clock.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "platform/urlmon/url_history.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

class VisitedUrlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = UrlHistoryStg::Open(profile.path() + "/history.db", &clock);
        ASSERT_TRUE(store);
    }
    // Visits in order, one minute apart.
    void Visit(const std::vector<std::u16string>& urls, VisitKind kind = VisitKind::kTopLevel) {
        for (const auto& url : urls) {
            clock.Advance(60'000);
            ASSERT_EQ(store->AddUrl(url, u"", kind), S_OK);
        }
    }
    std::vector<std::u16string> Rows(DlgEditVisitedUrlsC& dialog) {
        std::vector<std::u16string> rows;
        QTreeWidget& view = dialog.listView();
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            rows.push_back(FromQString(view.topLevelItem(i)->text(1)));
        return rows;
    }
    std::unique_ptr<DlgEditVisitedUrlsC> Open() {
        auto dialog = std::make_unique<DlgEditVisitedUrlsC>(
            nullptr, nullptr, std::make_unique<VisitedUrlList>(store.get()));
        dialog->OnInitDialog();
        return dialog;
    }
    bool Stored(std::u16string_view url) {
        STATURL entry;
        return store->QueryUrl(url, &entry) == S_OK;
    }

    test::TempProfile profile;
    ManualWallClock clock{1'700'000'000'000};
    std::unique_ptr<UrlHistoryStg> store;
};

TEST_F(VisitedUrlsTest, NeighbouringVisitsFoldAndDeletingARowDeletesEveryVisitOfIt) {
    struct {
        const char* name;
        std::vector<std::u16string> visits;
        std::vector<std::u16string> rows;  // newest first
    } const kCases[] = {
        {"three visits in a row",
         {u"http://a.test/x", u"http://a.test/x", u"http://a.test/x"},
         {u"http://a.test/x"}},
        {"another address between",
         {u"http://a.test/x", u"http://b.test/y", u"http://a.test/x"},
         {u"http://a.test/x", u"http://b.test/y", u"http://a.test/x"}},
        {"trailing slash", {u"http://c.test/"}, {u"http://c.test"}},
        {"case differs",
         {u"http://d.test/P", u"http://d.test/p"},
         {u"http://d.test/p", u"http://d.test/P"}},
    };
    for (const auto& c : kCases) {
        for (const auto& url : c.visits)
            EXPECT_TRUE(SUCCEEDED(store->DeleteUrl(url)));
        Visit(c.visits);
        Visit({u"http://frame.test/"}, VisitKind::kFrame);
        auto dialog = Open();
        EXPECT_EQ(Rows(*dialog), c.rows) << c.name;
        // Delete A&ll removes every visit shown, however it was folded or spelled.
        dialog->OnDeleteAll();
        EXPECT_EQ(dialog->listView().topLevelItemCount(), 0) << c.name;
        for (const auto& url : c.visits)
            EXPECT_FALSE(Stored(url)) << c.name << ": " << U8(url) << " stayed in the history";
        EXPECT_TRUE(Stored(u"http://frame.test/")) << c.name << ": frames are no rows";
    }
}

TEST_F(VisitedUrlsTest, HeaderClicksSortAndShowTheirArrow) {
    Visit({u"http://b.test", u"http://A.test", u"http://c.test"});
    auto dialog = Open();
    using Arrow = DlgEditVisitedUrlsC::SortArrow;
    struct {
        const char* name;
        int column;  // -1: as opened
        std::vector<std::u16string> rows;
        Arrow dateArrow;
        Arrow addressArrow;
    } const kSteps[] = {
        {"opened: newest first",
         -1,
         {u"http://c.test", u"http://A.test", u"http://b.test"},
         Arrow::kUp,
         Arrow::kNone},
        {"Date once: oldest first",
         0,
         {u"http://b.test", u"http://A.test", u"http://c.test"},
         Arrow::kDown,
         Arrow::kNone},
        {"Address: A to Z without case",
         1,
         {u"http://A.test", u"http://b.test", u"http://c.test"},
         Arrow::kNone,
         Arrow::kUp},
        {"Address again: Z to A",
         1,
         {u"http://c.test", u"http://b.test", u"http://A.test"},
         Arrow::kNone,
         Arrow::kDown},
        {"Date after Address: newest first",
         0,
         {u"http://c.test", u"http://A.test", u"http://b.test"},
         Arrow::kUp,
         Arrow::kNone},
    };
    for (const auto& s : kSteps) {
        if (s.column >= 0)
            dialog->OnColumnClick(s.column);
        EXPECT_EQ(Rows(*dialog), s.rows) << s.name;
        EXPECT_EQ(dialog->sortArrow(0), s.dateArrow) << s.name;
        EXPECT_EQ(dialog->sortArrow(1), s.addressArrow) << s.name;
    }
}

TEST_F(VisitedUrlsTest, DeletingARowSelectsTheOneThatMovesIntoItsPlace) {
    struct {
        const char* name;
        int row;
        std::vector<std::u16string> rowsAfter;
        int selectedAfter;  // -1: none
    } const kCases[] = {
        {"middle row", 1, {u"http://c.test", u"http://a.test"}, 1},
        {"last row", 2, {u"http://c.test", u"http://b.test"}, -1},
    };
    for (const auto& c : kCases) {
        for (auto url : {u"http://a.test", u"http://b.test", u"http://c.test"})
            EXPECT_TRUE(SUCCEEDED(store->DeleteUrl(url)));
        Visit({u"http://a.test", u"http://b.test", u"http://c.test"});
        auto dialog = Open();
        auto* del = static_cast<QPushButton*>(automation::FindControlById(dialog.get(), 1078));
        auto* go = static_cast<QPushButton*>(automation::FindControlById(dialog.get(), 1080));
        EXPECT_FALSE(del->isEnabled()) << c.name;
        dialog->listView().topLevelItem(c.row)->setSelected(true);
        EXPECT_TRUE(del->isEnabled()) << c.name;
        EXPECT_FALSE(go->isEnabled()) << c.name << ": no browser to send";
        const std::u16string deleted = Rows(*dialog)[static_cast<std::size_t>(c.row)];
        dialog->OnDelete();
        EXPECT_EQ(Rows(*dialog), c.rowsAfter) << c.name;
        const auto selected = dialog->listView().selectedItems();
        if (c.selectedAfter < 0) {
            EXPECT_TRUE(selected.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(selected.size(), 1) << c.name;
            EXPECT_EQ(dialog->listView().indexOfTopLevelItem(selected.front()), c.selectedAfter)
                << c.name;
        }
        EXPECT_FALSE(Stored(deleted)) << c.name;
    }
}

TEST_F(VisitedUrlsTest, ClosingTheOwnerClosesTheDialogFirstAndThenTheOwner) {
    Visit({u"http://a.test"});
    QWidget owner;
    owner.show();
    bool dialogShown = false;
    automation::RunWhenModalShown([&](QWidget* dialog) {
        dialogShown = FromQString(dialog->windowTitle()) == u"Edit Visited URLs";
        owner.close();
    });
    ShowVisitedUrls(HandleFromWidget(&owner), nullptr);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(owner.isVisible()) << "the owner waits until the dialog's loop has ended";
    PumpPendingMessages();
    EXPECT_FALSE(owner.isVisible());
}

TEST_F(VisitedUrlsTest, DateTextsAreEmptyForNoTimeAndHaveNoSeconds) {
    EXPECT_EQ(VisitDateText(0), u"");
    const std::u16string text = VisitDateText(FileTimeFromUnixMs(1'700'000'000'000));
    // "Nov 14 2023, 10:13 PM" in UTC; the day and hour depend on the zone of the machine.
    EXPECT_EQ(text.find(u"2023, "), 7u) << U8(text);
    EXPECT_TRUE(text.ends_with(u" AM") || text.ends_with(u" PM")) << U8(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), u':'), 1) << U8(text);
}

}  // namespace
}  // namespace lumexo
