#include "toolband/engine/tool_band.h"

#include <gtest/gtest.h>

#include <optional>

#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include "platform/ui/automation.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/window.h"
#include "tests/toolband/tool_band_fixture.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/combo_box_control.h"
#include "toolband/engine/edit_control.h"
#include "toolband/engine/greyed_bitmap.h"
#include "toolband/engine/label_control.h"
#include "toolband/engine/menu_control.h"
#include "toolband/engine/read_only_control.h"
#include "toolband/engine/separator_control.h"

namespace lumexo {
namespace {

using test::ControlSetup;
using test::EventLog;
using test::TestCommand;

class ToolBandTest : public test::ToolBandFixture {};

std::uint8_t StyleOf(ToolBandC& band, const ControlC* control) {
    TBBUTTONINFO info;
    info.dwMask = TBIF_STYLE;
    EXPECT_TRUE(band.GetButtonInfo(control->GetId(), &info));
    return info.fsStyle;
}

std::uint8_t StateOf(ToolBandC& band, const ControlC* control) {
    TBBUTTONINFO info;
    info.dwMask = TBIF_STATE;
    EXPECT_TRUE(band.GetButtonInfo(control->GetId(), &info));
    return info.fsState;
}

int ImageOf(ToolBandC& band, const ControlC* control) {
    TBBUTTONINFO info;
    info.dwMask = TBIF_IMAGE;
    EXPECT_TRUE(band.GetButtonInfo(control->GetId(), &info));
    return info.iImage;
}

TEST_F(ToolBandTest, EveryKindGetsItsButtonAndIdsCountFromOne) {
    auto* menu = Add(std::make_unique<MenuControlC>(Command("Tools"), u"Tools"),
                     {kShowCaption, 0, 0, 0, u""});
    EXPECT_TRUE(menu->AddControl(std::make_unique<ButtonControlC>(Command("Home"), u"Home")));
    auto* button = Add(std::make_unique<ButtonControlC>(Command("Typed"), u"Typed URLs"),
                       {kShowCaption | kHasImage, 0, 0, 210, u""});
    auto* imageOnly = Add(std::make_unique<ButtonControlC>(Command("Detail"), u"Change Detail"),
                          {kHasImage, 0, 0, 220, u""});
    auto* toggle = Add(std::make_unique<ButtonControlC>(Command("Toggle"), u"Toggle"),
                       {kShowCaption, kToggleButton, 0, 0, u""});
    auto* separator = Add(std::make_unique<SeparatorControlC>());
    auto* label = Add(std::make_unique<LabelControlC>(Command("Label"), u"Proxy:"));
    auto* edit = Add(std::make_unique<EditControlC>(Command("Edit")), {0, 0, 100, 0, u""});
    auto* commandless = Add(std::make_unique<MenuControlC>(nullptr, u"More"),
                            {kShowCaption, kNoCommand, 0, 0, u""});

    // The menu's item took id 2 from the same counter.
    const int expectedIds[] = {1, 3, 4, 5, 6, 7, 8, 9};
    const ControlC* controls[] = {menu,      button, imageOnly, toggle,
                                  separator, label,  edit,      commandless};
    for (std::size_t i = 0; i < std::size(controls); ++i)
        EXPECT_EQ(controls[i]->GetId(), expectedIds[i]) << i;
    EXPECT_EQ(band().NextId(), 10);
    EXPECT_EQ(band().FindControlById(2)->GetCaption(), u"Home");

    struct {
        const char* name;
        const ControlC* control;
        std::uint8_t style;
        std::u16string text;
    } kCases[] = {
        {"menu with command", menu, BTNS_AUTOSIZE | BTNS_DROPDOWN | BTNS_SHOWTEXT, u"Tools"},
        {"button with image and caption", button, BTNS_AUTOSIZE | BTNS_SHOWTEXT, u"Typed URLs"},
        {"image only", imageOnly, BTNS_AUTOSIZE, u""},
        {"toggle without image", toggle, BTNS_AUTOSIZE | BTNS_CHECK | BTNS_SHOWTEXT, u"Toggle"},
        {"separator", separator, BTNS_SEP, u""},
        {"label", label, BTNS_SHOWTEXT, u"Proxy:"},
        {"edit placeholder", edit, BTNS_SEP, u""},
        {"menu without command", commandless, BTNS_AUTOSIZE | BTNS_WHOLEDROPDOWN | BTNS_SHOWTEXT,
         u"More"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(StyleOf(band(), c.control), c.style) << c.name;
        EXPECT_EQ(band().ButtonText(c.control->GetId()), c.text) << c.name;
    }
    EXPECT_EQ(ImageOf(band(), button), 0);
    EXPECT_EQ(ImageOf(band(), imageOnly), 1);
    EXPECT_EQ(ImageOf(band(), toggle), I_IMAGENONE);
    EXPECT_EQ(ImageOf(band(), separator), 1);

    band().GetControls()->RemoveAll();
    EXPECT_EQ(band().ButtonCount(), 0);
    EXPECT_EQ(band().NextId(), 1);
    EXPECT_EQ(band().GetVerticalPad(), ToolBarCtrl::kDefaultVerticalPad);
    auto* again = Add(std::make_unique<ButtonControlC>(Command("Again"), u"Again"));
    EXPECT_EQ(again->GetId(), 1);
}

TEST_F(ToolBandTest, ButtonsAre22PixelsHigh) {
    Add(std::make_unique<ButtonControlC>(Command("A"), u"Cache"), {kShowCaption, 0, 0, 212, u""});
    EXPECT_EQ(band().GetButtonSize().height(), ToolBandC::kButtonHeight);
}

// Two auto-size controls and 101 free pixels: 50 each, one pixel stays empty at the right.
TEST_F(ToolBandTest, AutoSizeControlsShareTheFreeWidthByIntegerDivision) {
    band().resize(600, ToolBandC::kButtonHeight);
    auto* label =
        Add(std::make_unique<LabelControlC>(Command("Label"), u"Wide"), {0, 0, 293, 0, u""});
    auto* first =
        Add(std::make_unique<EditControlC>(Command("First")), {0, kAutoSize, 100, 0, u""});
    auto* separator = Add(std::make_unique<SeparatorControlC>());
    auto* second =
        Add(std::make_unique<ReadOnlyControlC>(Command("Second")), {0, kAutoSize, 100, 0, u""});
    host().Pump();

    struct {
        const char* name;
        const ControlC* control;
        int x;
        int width;
    } kCases[] = {
        {"label", label, 0, 293},
        {"first auto-size", first, 293, 150},
        {"separator", separator, 443, 6},
        {"second auto-size", second, 449, 150},
    };
    for (const auto& c : kCases) {
        const QRect rect = ButtonRect(c.control);
        EXPECT_EQ(rect.left(), c.x) << c.name;
        EXPECT_EQ(rect.width(), c.width) << c.name;
    }
    EXPECT_EQ(ButtonRect(second).right() + 1, 599) << "the last pixel stays empty";
    // The windows cover their placeholders.
    EXPECT_EQ(first->GetWindow()->geometry(), QRect(295, 0, 146, 22));
    EXPECT_EQ(second->GetWindow()->geometry(), QRect(451, 0, 146, 22));
    EXPECT_EQ(host().band().cxIdeal, 499);
    EXPECT_TRUE(host().band().fStyle & RBBS_USECHEVRON);
}

TEST_F(ToolBandTest, WithoutAutoSizeOrRoomTheWidthsStayAsTheyAre) {
    band().resize(300, ToolBandC::kButtonHeight);
    auto* fixed = Add(std::make_unique<EditControlC>(Command("Fixed")), {0, 0, 120, 0, u""});
    auto* automatic =
        Add(std::make_unique<EditControlC>(Command("Auto")), {0, kAutoSize, 250, 0, u""});
    host().Pump();
    EXPECT_EQ(ButtonRect(fixed).width(), 120);
    EXPECT_EQ(ButtonRect(automatic).width(), 250) << "narrower than the sum: no extra width";
    EXPECT_EQ(host().band().cxIdeal, 370) << "the rebar shows a chevron below this width";

    band().resize(500, ToolBandC::kButtonHeight);
    EXPECT_EQ(ButtonRect(automatic).width(), 380);
    automatic->AddFlags(kClearFlags);
    EXPECT_EQ(ButtonRect(automatic).width(), 250) << "the free width stays at the right end";
}

TEST_F(ToolBandTest, ABatchOfInsertionsIsLaidOutOnce) {
    host().Pump();
    const int before = host().bandInfoUpdates();
    for (int i = 0; i < 10; ++i)
        Add(std::make_unique<ButtonControlC>(Command("Batch"), u"B"), {kShowCaption, 0, 0, 0, u""});
    EXPECT_TRUE(band().IsLayoutPending());
    EXPECT_EQ(host().bandInfoUpdates(), before) << "nothing laid out yet";
    host().Pump();
    EXPECT_FALSE(band().IsLayoutPending());
    EXPECT_EQ(host().bandInfoUpdates(), before + 1);
}

TEST_F(ToolBandTest, HiddenControlComesBackAtTheSameVisiblePosition) {
    std::vector<ControlC*> buttons;
    for (const char16_t* caption : {u"One", u"Two", u"Three", u"Four", u"Five"}) {
        buttons.push_back(Add(std::make_unique<ButtonControlC>(Command("Button"), caption),
                              {kShowCaption, 0, 0, 0, u""}));
    }
    host().Pump();
    const QRect before = ButtonRect(buttons[2]);
    band().ShowControl(2, false);
    EXPECT_TRUE(buttons[2]->GetFlags() & kHidden);
    EXPECT_EQ(band().CommandToIndex(buttons[2]->GetId()), -1);
    EXPECT_EQ(ButtonRect(buttons[3]).left(), before.left()) << "the next one moved left";
    band().ShowControl(2, false);  // already hidden: nothing
    band().ShowControl(9, false);  // past the end: nothing
    EXPECT_EQ(band().ButtonCount(), 4);

    band().ShowControl(2, true);
    host().Pump();
    EXPECT_FALSE(buttons[2]->GetFlags() & kHidden);
    EXPECT_EQ(band().CommandToIndex(buttons[2]->GetId()), 2);
    EXPECT_EQ(ButtonRect(buttons[2]), before);
}

TEST_F(ToolBandTest, ControlsAddedAtRunTimeAreNotCountedByShowControl) {
    auto* first = Add(std::make_unique<ButtonControlC>(Command("A"), u"A"), {kShowCaption});
    auto* second = Add(std::make_unique<ButtonControlC>(Command("B"), u"B"), {kShowCaption});
    auto plugIn = std::make_unique<ButtonControlC>(Command("P"), u"Plug-in");
    ControlC* added = plugIn.get();
    ASSERT_TRUE(band().GetControls()->InsertBefore(std::move(plugIn), second));
    EXPECT_TRUE(added->GetFlags() & kRunTimeAdded);
    EXPECT_EQ(band().CommandToIndex(added->GetId()), 1);
    EXPECT_FALSE(band().GetControls()->InsertAfter(
        std::make_unique<ButtonControlC>(Command("Q"), u"Q"), nullptr));

    band().ShowControl(1, false);
    EXPECT_TRUE(second->GetFlags() & kHidden);
    EXPECT_FALSE(added->GetFlags() & kHidden);
    band().ShowControl(1, true);
    EXPECT_EQ(band().CommandToIndex(second->GetId()), 2) << "after the plug-in's button";
    EXPECT_EQ(band().CommandToIndex(first->GetId()), 0);
}

TEST_F(ToolBandTest, RepeatedImageUpdatesReuseIdenticalImages) {
    TestCommand* command = Command("Security");
    command->SetImage(219);
    auto* button =
        Add(std::make_unique<ButtonControlC>(command, u"Security"), {kHasImage, 0, 0, 0, u""});
    ASSERT_NE(band().GetImageList(), nullptr);
    for (int round = 0; round < 5; ++round) {
        for (int id : {216, 217, 218, 219})
            command->SetImage(id);
    }
    EXPECT_EQ(band().GetImageList()->ImageCount(), 4);
    EXPECT_EQ(band().GetDisabledImageList()->ImageCount(), 4);
    EXPECT_EQ(ImageOf(band(), button), 0) << "219 again: the first image";
    command->SetImage(217);
    EXPECT_EQ(ImageOf(band(), button), 2);
}

TEST_F(ToolBandTest, DisabledImagesAreGreyedAndKeepTheMask) {
    TestCommand* command = Command("Cookie");
    command->SetImage(215);
    auto* button = Add(std::make_unique<ButtonControlC>(command, u"Edit Cookie"), {kHasImage});
    const Bitmap& original = *command->GetBitmap();
    const Bitmap disabled =
        band().GetDisabledImageList()->Render(ImageOf(band(), button), kDefaultMaskColor);
    ASSERT_EQ(disabled.width(), 16);
    int greyed = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const COLORREF colour = original.Pixel(x, y);
            if (colour == kDefaultMaskColor) {
                EXPECT_EQ(disabled.Pixel(x, y), kDefaultMaskColor) << x << "," << y;
                continue;
            }
            const int gray = static_cast<int>(0.299 * RedOf(colour) + 0.587 * GreenOf(colour) +
                                              0.114 * BlueOf(colour));
            const int value = static_cast<int>(gray + (255 - gray) * 0.25);
            EXPECT_EQ(disabled.Pixel(x, y), Rgb(value, value, value)) << x << "," << y;
            ++greyed;
        }
    }
    EXPECT_GT(greyed, 50);

    EXPECT_TRUE(StateOf(band(), button) & TBSTATE_ENABLED);
    command->SetEnabled(false);
    EXPECT_FALSE(StateOf(band(), button) & TBSTATE_ENABLED);
}

TEST(GreyedBitmapTest, KnownColours) {
    Bitmap bitmap(4, 1);
    const COLORREF mask = kDefaultMaskColor;
    bitmap.SetPixel(0, 0, Rgb(255, 0, 0));      // 76.245 -> 76; 76 + 179 × 0.25 = 120.75
    bitmap.SetPixel(1, 0, Rgb(0, 0, 0));        // 0 -> 63.75
    bitmap.SetPixel(2, 0, Rgb(255, 255, 255));  // 255 -> 255
    bitmap.SetPixel(3, 0, mask);
    const Bitmap greyed = MakeGreyedBitmap(bitmap, mask);
    EXPECT_EQ(greyed.Pixel(0, 0), Rgb(120, 120, 120));
    EXPECT_EQ(greyed.Pixel(1, 0), Rgb(63, 63, 63));
    EXPECT_EQ(greyed.Pixel(2, 0), Rgb(255, 255, 255));
    EXPECT_EQ(greyed.Pixel(3, 0), mask);
}

// The first control, an image-only menu without command, is the logo: drawn by the toolbar
// at (3, 3), at (4, 4) while pressed, and not kept in the image list.
TEST_F(ToolBandTest, LeadingLogoMenuIsDrawnByTheToolBar) {
    auto* logo = Add(std::make_unique<MenuControlC>(nullptr, u""),
                     {kHasImage, kNoCommand | kLogoMenu, 0, 209, u""});
    EXPECT_TRUE(logo->AddControl(std::make_unique<ButtonControlC>(Command("Home"), u"Home Page")));
    Add(std::make_unique<ButtonControlC>(Command("Next"), u"Next"), {kShowCaption});
    host().Pump();
    EXPECT_EQ(band().logoImageId(), 209);
    EXPECT_EQ(band().GetImageList(), nullptr) << "the logo is not in the image list";
    EXPECT_EQ(logo->GetWidth(), 36 + ToolBarCtrl::kWholeArrowWidth) << "measured: image + arrow";
    EXPECT_EQ(ButtonRect(logo).width(), logo->GetWidth());

    const Bitmap& art = *logo->GetBitmap();
    auto expectLogoAt = [&](const QImage& shot, int left, int top, const char* name) {
        int compared = 0;
        for (int y = 0; y < art.height(); ++y) {
            for (int x = 0; x < art.width(); ++x) {
                const COLORREF colour = art.Pixel(x, y);
                if (colour == kDefaultMaskColor)
                    continue;
                ++compared;
                ASSERT_EQ(shot.pixelColor(left + x, top + y),
                          QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)))
                    << name << " at " << x << "," << y;
            }
        }
        EXPECT_GT(compared, 300) << name;
    };
    expectLogoAt(band().grab().toImage(), 3, 3, "normal");

    // Pressed: hot and showing its menu.
    const QPoint centre = ButtonRect(logo).center();
    QImage pressed;
    automation::RunWhenModalShown([&](QWidget* menu) {
        pressed = band().grab().toImage();
        menu->close();
    });
    QTest::mouseMove(&band(), centre);
    QTest::mousePress(&band(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(&band(), Qt::LeftButton, {}, centre);
    ASSERT_FALSE(pressed.isNull());
    expectLogoAt(pressed, 4, 4, "pressed");
}

TEST_F(ToolBandTest, LogoMenuSecondInTheLayoutGetsAnImageListImage) {
    Add(std::make_unique<ButtonControlC>(Command("First"), u"First"), {kHasImage, 0, 0, 210});
    auto* menu = Add(std::make_unique<MenuControlC>(nullptr, u""),
                     {kHasImage, kNoCommand | kLogoMenu, 0, 209, u""});
    EXPECT_EQ(band().logoImageId(), 0);
    EXPECT_GE(ImageOf(band(), menu), 0);
}

TEST_F(ToolBandTest, ClicksReachTheCommandThroughTheRebar) {
    TestCommand* command = Command("Click");
    auto* button = Add(std::make_unique<ButtonControlC>(command, u"Click"), {kShowCaption});
    host().Pump();
    QTest::mouseClick(&band(), Qt::LeftButton, {}, ButtonRect(button).center());
    EXPECT_EQ(m_log, (EventLog{"Click execute"}));
    EXPECT_TRUE(command->IsChecked());
}

class ReflectedToolBandTest : public test::ToolBandFixture {
  protected:
    ReflectedToolBandTest() : ToolBandFixture(600, test::BandHost::Parent::kReflectionWindow) {}
};

TEST_F(ReflectedToolBandTest, ClicksAndHotItemsReachTheCommandsThroughTheReflectionWindow) {
    auto* first = Add(std::make_unique<ButtonControlC>(Command("A"), u"A"), {kShowCaption});
    auto* second = Add(std::make_unique<ButtonControlC>(Command("B"), u"B"), {kShowCaption});
    host().Pump();
    ASSERT_EQ(band().parentWidget(), &host().reflection());
    QTest::mouseMove(&band(), ButtonRect(first).center());
    QTest::mouseMove(&band(), ButtonRect(second).center());
    QTest::mouseClick(&band(), Qt::LeftButton, {}, ButtonRect(second).center());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&band(), &leave);
    const std::string a = std::to_string(first->GetId());
    const std::string b = std::to_string(second->GetId());
    EXPECT_EQ(m_log, (EventLog{"A hotenter " + a, "A hotleave " + a, "B hotenter " + b, "B execute",
                               "B hotleave " + b}));
}

TEST_F(ToolBandTest, OnlyIdsUpTo1000AreRouted) {
    TestCommand* low = Command("Low");
    auto* lowButton = Add(std::make_unique<ButtonControlC>(low, u"Low"), {kShowCaption});
    while (band().NextId() <= 1000)
        band().TakeNextId();
    TestCommand* high = Command("High");
    auto* highButton = Add(std::make_unique<ButtonControlC>(high, u"High"), {kShowCaption});
    EXPECT_EQ(highButton->GetId(), 1001);
    for (const ControlC* control :
         {static_cast<const ControlC*>(lowButton), static_cast<const ControlC*>(highButton)}) {
        SendMessage(band().GetWindow(), WM_COMMAND, MakeWParam(control->GetId(), 0), 0);
        SendMessage(HandleFromWidget(&host().rebar()), WM_COMMAND, MakeWParam(control->GetId(), 0),
                    reinterpret_cast<LPARAM>(band().GetWindow()));
    }
    EXPECT_EQ(m_log, (EventLog{"Low execute", "Low execute"}));
}

TEST_F(ToolBandTest, MenuShowsItsPopupBelowTheButtonAndRoutesTheChoice) {
    auto* menu = Add(std::make_unique<MenuControlC>(Command("Tools"), u"Tools"), {kShowCaption});
    EXPECT_TRUE(menu->AddControl(std::make_unique<ButtonControlC>(Command("Home"), u"Home")));
    auto edit = std::make_unique<MenuControlC>(Command("EditMenu"), u"Edit");
    MenuControlC* editMenu = edit.get();
    EXPECT_TRUE(menu->AddControl(std::move(edit)));
    auto cache = std::make_unique<ButtonControlC>(Command("Cache"), u"Cache...");
    ControlC* cacheItem = cache.get();
    EXPECT_TRUE(editMenu->AddControl(std::move(cache)));
    EXPECT_TRUE(menu->AddControl(std::make_unique<SeparatorControlC>()));
    EXPECT_TRUE(menu->AddControl(std::make_unique<ButtonControlC>(Command("About"), u"About...")));
    host().Pump();
    EXPECT_EQ(band().FindControlById(cacheItem->GetId()), cacheItem) << "found through submenus";

    const QRect rect = ButtonRect(menu);
    automation::QueuePopupMenuChoice(cacheItem->GetId());
    // The arrow part drops the menu down.
    QTest::mouseClick(&band(), Qt::LeftButton, {}, QPoint(rect.right() - 3, rect.center().y()));
    ASSERT_EQ(automation::TrackedPopupMenus().size(), 1u);
    EXPECT_EQ(automation::TrackedPopupMenus()[0].screenPosition,
              band().mapToGlobal(QPoint(rect.left(), rect.bottom() + 1)));
    EXPECT_TRUE(m_log.empty()) << "the choice arrives as a posted command";
    host().Pump();
    EXPECT_EQ(m_log, (EventLog{"Cache execute"}));

    // The face of a split button clicks the menu's own command.
    QTest::mouseClick(&band(), Qt::LeftButton, {}, QPoint(rect.left() + 4, rect.center().y()));
    EXPECT_EQ(m_log.back(), "Tools execute");

    const PopupMenu& popup = *menu->popup();
    ASSERT_EQ(popup.ItemCount(), 4);
    EXPECT_EQ(popup.Item(1).kind, PopupMenu::ItemKind::kSubMenu);
    EXPECT_EQ(popup.Item(1).text, u"Edit");
    EXPECT_EQ(popup.Item(2).kind, PopupMenu::ItemKind::kSeparator);
}

TEST_F(ToolBandTest, MenuItemsShowTheLayoutCaptionUntilTheCommandsTextChanges) {
    auto* menu = Add(std::make_unique<MenuControlC>(nullptr, u"Menu"), {kShowCaption, kNoCommand});
    TestCommand* layout = Command("ToolBand.ToolbarLayout");
    layout->SetText(u"Layout...");
    TestCommand* toggle = Command("Toggle");
    TestCommand* disabled = Command("Disabled");
    disabled->SetEnabled(false);
    auto* item = new ButtonControlC(layout, u"Customize...");
    EXPECT_TRUE(menu->AddControl(std::unique_ptr<ControlC>(item)));
    auto* toggleItem = new ButtonControlC(toggle, u"Toggle");
    toggleItem->AddFlags(kToggleButton);
    EXPECT_TRUE(menu->AddControl(std::unique_ptr<ControlC>(toggleItem)));
    EXPECT_TRUE(menu->AddControl(std::make_unique<ButtonControlC>(disabled, u"Greyed")));
    const PopupMenu& popup = *menu->popup();

    EXPECT_EQ(popup.FindItem(item->GetId())->text, u"Customize...");
    layout->SetText(u"Layout…");
    EXPECT_EQ(popup.FindItem(item->GetId())->text, u"Layout…");

    EXPECT_FALSE(popup.Item(2).enabled);
    disabled->SetEnabled(true);
    EXPECT_TRUE(popup.Item(2).enabled);

    toggle->Click();
    EXPECT_TRUE(popup.FindItem(toggleItem->GetId())->checked);
    toggle->Click();
    EXPECT_FALSE(popup.FindItem(toggleItem->GetId())->checked);
}

TEST_F(ToolBandTest, MenusTakeSeparatorsButtonsAndMenusOnceAttached) {
    MenuControlC detached(Command("Detached"), u"Detached");
    EXPECT_FALSE(detached.AddControl(std::make_unique<ButtonControlC>(Command("X"), u"X")));

    auto* menu = Add(std::make_unique<MenuControlC>(Command("Menu"), u"Menu"), {kShowCaption});
    const int nextId = band().NextId();
    EXPECT_FALSE(menu->AddControl(std::make_unique<EditControlC>(Command("Edit"))));
    EXPECT_FALSE(menu->AddControl(std::make_unique<LabelControlC>(Command("Label"), u"L")));
    EXPECT_EQ(menu->popup()->ItemCount(), 0);
    EXPECT_EQ(band().NextId(), nextId);

    auto* first = new ButtonControlC(Command("First"), u"First");
    EXPECT_TRUE(menu->AddControl(std::unique_ptr<ControlC>(first)));
    auto* third = new ButtonControlC(Command("Third"), u"Third");
    EXPECT_TRUE(menu->AddControl(std::unique_ptr<ControlC>(third)));
    EXPECT_TRUE(
        menu->InsertAfter(std::make_unique<ButtonControlC>(Command("Second"), u"Second"), first));
    EXPECT_TRUE(
        menu->InsertBefore(std::make_unique<ButtonControlC>(Command("Zero"), u"Zero"), first));
    EXPECT_FALSE(
        menu->InsertBefore(std::make_unique<ButtonControlC>(Command("No"), u"No"), nullptr));
    std::vector<std::u16string> texts;
    for (int i = 0; i < menu->popup()->ItemCount(); ++i)
        texts.push_back(menu->popup()->Item(i).text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Zero", u"First", u"Second", u"Third"}));

    std::vector<ControlC*> found;
    menu->FindByCaption(u"Second", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(menu->Remove(found[0]));
    menu->FindByCaption(u"", found);
    EXPECT_TRUE(found.empty()) << "an empty string matches nothing";
    menu->GetAll(found);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(menu->popup()->ItemCount(), 3);
    menu->RemoveAll();
    EXPECT_EQ(menu->popup()->ItemCount(), 0);
}

TEST_F(ToolBandTest, ToolTipsPreferTheCommandsText) {
    TestCommand* command = Command("Tip");
    auto* button = Add(std::make_unique<ButtonControlC>(command, u"Tip"),
                       {kShowCaption, 0, 0, 0, u"Layout tip"});
    EXPECT_EQ(band().GetToolTipText(button->GetId()), u"Layout tip");
    EXPECT_EQ(band().RegisteredToolTip(button->GetId()), u"Layout tip");
    command->SetToolTip(u"Edit Typed URL's");
    EXPECT_EQ(band().GetToolTipText(button->GetId()), u"Edit Typed URL's");
    EXPECT_EQ(band().RegisteredToolTip(button->GetId()), u"Edit Typed URL's");
    EXPECT_EQ(band().GetToolTipText(999), u"");
}

TEST_F(ToolBandTest, ButtonsFollowTheirCommandsStateTextAndImage) {
    TestCommand* command = Command("State");
    command->SetText(u"Command text");
    auto* button = Add(std::make_unique<ButtonControlC>(command, u"Layout caption"),
                       {kShowCaption | kHasImage, kToggleButton, 0, 210, u""});
    EXPECT_EQ(band().ButtonText(button->GetId()), u"Command text");
    const int ownImage = ImageOf(band(), button);

    command->SetImage(211);
    EXPECT_EQ(button->GetImageId(), 211) << "the command's image replaces the control's own";
    EXPECT_NE(ImageOf(band(), button), ownImage);

    command->Click();
    EXPECT_TRUE(band().IsButtonChecked(button->GetId()));
    command->SetEnabled(false);
    EXPECT_FALSE(StateOf(band(), button) & TBSTATE_ENABLED);
    EXPECT_FALSE(StateOf(band(), button) & TBSTATE_CHECKED) << "checked only while enabled";

    const int before = ButtonRect(button).width();
    command->SetText(u"A much longer command text");
    EXPECT_EQ(band().ButtonText(button->GetId()), u"A much longer command text");
    EXPECT_GT(button->GetWidth(), before) << "the new width is stored";
}

TEST_F(ToolBandTest, ClickOnANonToggleStillFlipsTheStateALaterToggleShows) {
    TestCommand* command = Command("Flip");
    auto* plain = Add(std::make_unique<ButtonControlC>(command, u"Plain"), {kShowCaption});
    host().Pump();
    QTest::mouseClick(&band(), Qt::LeftButton, {}, ButtonRect(plain).center());
    EXPECT_TRUE(command->IsChecked());
    EXPECT_FALSE(band().IsButtonChecked(plain->GetId()));
    auto* toggle =
        Add(std::make_unique<ButtonControlC>(command, u"Toggle"), {kShowCaption, kToggleButton});
    EXPECT_TRUE(band().IsButtonChecked(toggle->GetId())) << "checked at once";
}

TEST_F(ToolBandTest, LabelsSitInTheirPlaceholderAndMeasureTheirCaption) {
    auto* label = Add(std::make_unique<LabelControlC>(Command("Label"), u"Proxy:"));
    auto* empty = Add(std::make_unique<LabelControlC>(Command("Empty"), u""));
    host().Pump();
    const int textWidth =
        QFontMetrics(band().bandFont()).horizontalAdvance(QStringLiteral("Proxy:"));
    EXPECT_EQ(label->GetWidth(), textWidth + 8);
    EXPECT_EQ(empty->GetWidth(), 8);
    const QRect window = label->GetWindow()->geometry();
    EXPECT_EQ(window.top(), 4) << "a label of height 22 sits 4 pixels from the top";
    EXPECT_EQ(window.left(), ButtonRect(label).left() + 4);
    EXPECT_EQ(window.width(), label->GetWidth() - 6);
    EXPECT_EQ(automation::GetControlText(label->GetWindow()), u"Proxy:");
}

TEST_F(ToolBandTest, RemovingAControlTakesItsButtonAway) {
    auto* first = Add(std::make_unique<ButtonControlC>(Command("A"), u"A"), {kShowCaption});
    auto* edit = Add(std::make_unique<EditControlC>(Command("E")), {0, 0, 80, 0, u""});
    auto* last = Add(std::make_unique<ButtonControlC>(Command("C"), u"C"), {kShowCaption});
    host().Pump();
    QPointer<QWidget> window = edit->GetWindow();
    EXPECT_TRUE(band().GetControls()->Remove(edit));
    EXPECT_TRUE(window.isNull()) << "the control's window goes with it";
    EXPECT_EQ(band().ButtonCount(), 2);
    host().Pump();
    EXPECT_EQ(ButtonRect(last).left(), ButtonRect(first).right() + 1);
    EXPECT_FALSE(band().GetControls()->Remove(edit)) << "not in the list any more";

    std::vector<ControlC*> found;
    band().GetControls()->FindByCommandName("C", found);
    EXPECT_EQ(found, std::vector<ControlC*>{last});
    band().GetControls()->FindByImageId(0, found);
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(ToolBandTest, FocusGoesToTheFirstShownControlThatTakesItAndIsReported) {
    Add(std::make_unique<ButtonControlC>(Command("Button"), u"Button"), {kShowCaption});
    auto* hidden = Add(std::make_unique<EditControlC>(Command("Hidden")), {0, kHidden, 80, 0, u""});
    auto* edit = Add(std::make_unique<EditControlC>(Command("Edit")), {0, 0, 80, 0, u""});
    host().Pump();
    EXPECT_FALSE(hidden->GetWindow()->isVisible());
    EXPECT_FALSE(band().HasFocus());
    band().FocusFirstControl();
    EXPECT_TRUE(edit->GetWindow()->hasFocus());
    EXPECT_TRUE(band().HasFocus());
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(true));
}

}  // namespace
}  // namespace lumexo

namespace lumexo {
namespace {

TEST_F(ToolBandTest, ShowBandGivesTheBandARowOfItsOwn) {
    EXPECT_FALSE(host().band().fStyle & RBBS_BREAK);
    band().ShowBand(Guid{});
    EXPECT_TRUE(host().band().fStyle & RBBS_BREAK);
}

}  // namespace
}  // namespace lumexo
