/*
 * Builds small PopupMenu trees and checks both the item list and the answer Track gives when a
 * menu is shown. Edits made through a parent menu reach items in its submenus. Track is answered
 * in one of two ways: from choices queued beforehand through the automation namespace, or by key
 * presses sent to the real menu. Either has to be arranged before Track is called.
 */
#include "platform/ui/popup_menu.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "platform/ui/automation.h"

namespace lumexo {
namespace {

using Kind = PopupMenu::ItemKind;
using State = PopupMenu::ItemState;

TEST(PopupMenuTest, ItemsAreInsertedAtTheirPositions) {
    PopupMenu menu;
    menu.InsertItem(-1, 1, u"one", State::kEnabled);
    menu.InsertItem(-1, 3, u"three", State::kGreyed);
    menu.InsertItem(1, 2, u"two", State::kEnabled);
    // Like -1, a position past the end appends: 99 with three items present puts "four" at index
    // 3.
    menu.InsertItem(99, 4, u"four", State::kEnabled);
    menu.AppendSeparator();
    ASSERT_EQ(menu.ItemCount(), 5);
    const int expectedIds[] = {1, 2, 3, 4, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(menu.Item(i).id, expectedIds[i]) << i;
    EXPECT_FALSE(menu.Item(2).enabled);
    EXPECT_EQ(menu.Item(4).kind, Kind::kSeparator);
    // The widget shows the same order.
    const auto actions = menu.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("two"));
    EXPECT_TRUE(actions[4]->isSeparator());
}

TEST(PopupMenuTest, ItemOperationsReachIntoSubmenus) {
    PopupMenu menu;
    PopupMenu edit;
    menu.InsertItem(-1, 1, u"Home", State::kEnabled);
    menu.InsertSubMenu(-1, &edit, u"Edit", State::kEnabled);
    edit.InsertItem(-1, 7, u"Cache...", State::kEnabled);

    EXPECT_TRUE(menu.EnableItem(7, false));
    EXPECT_TRUE(menu.CheckItem(7, true));
    EXPECT_TRUE(menu.SetItemText(7, u"Cache"));
    // Looked up from the outer menu although the item lives in `edit`, so the search has to
    // descend.
    const PopupMenu::ItemInfo* item = menu.FindItem(7);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->enabled);
    EXPECT_TRUE(item->checked);
    EXPECT_EQ(item->text, u"Cache");
    EXPECT_FALSE(menu.EnableItem(99, true));

    EXPECT_TRUE(menu.SetSubMenuText(&edit, u"Editors"));
    EXPECT_EQ(menu.Item(1).text, u"Editors");
    EXPECT_EQ(menu.Item(1).subMenu, &edit);
    EXPECT_TRUE(menu.RemoveItem(7));
    EXPECT_EQ(edit.ItemCount(), 0);
    EXPECT_TRUE(menu.RemoveSubMenu(&edit));
    EXPECT_EQ(menu.ItemCount(), 1);
}

TEST(PopupMenuTest, PreparedChoicesAnswerTrackAndMustNameAnEnabledItem) {
    PopupMenu menu;
    menu.InsertItem(-1, 11, u"on", State::kEnabled);
    menu.InsertItem(-1, 12, u"off", State::kGreyed);
    // Each Track takes the next queued choice in order, so the four calls below meet 11, 12, 99
    // and 0 in turn.
    automation::QueuePopupMenuChoice(11);
    automation::QueuePopupMenuChoice(12);
    automation::QueuePopupMenuChoice(99);
    automation::QueuePopupMenuChoice(0);
    EXPECT_EQ(menu.Track(QPoint(10, 20), nullptr), 11);
    EXPECT_EQ(menu.Track(QPoint(10, 20), nullptr), 0) << "greyed";
    EXPECT_EQ(menu.Track(QPoint(10, 20), nullptr), 0) << "no such item";
    EXPECT_EQ(menu.Track(QPoint(10, 20), nullptr), 0) << "dismissed";
    ASSERT_EQ(automation::TrackedPopupMenus().size(), 4u);
    EXPECT_EQ(automation::TrackedPopupMenus()[0].screenPosition, QPoint(10, 20));
}

TEST(PopupMenuTest, RealMenuAnswersTheItemChosenWithTheKeyboard) {
    PopupMenu menu;
    menu.InsertItem(-1, 21, u"first", State::kEnabled);
    menu.InsertItem(-1, 22, u"second", State::kEnabled);
    // Registered before Track, which returns only once the menu has closed. The first Down
    // highlights "first", the second "second", and Return chooses it, hence 22.
    automation::RunWhenModalShown([](QWidget* window) {
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
    });
    EXPECT_EQ(menu.Track(QPoint(0, 0), nullptr), 22);

    automation::RunWhenModalShown([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    EXPECT_EQ(menu.Track(QPoint(0, 0), nullptr), 0);
}

}  // namespace
}  // namespace lumexo
