/*
 * Drives a ToolBarCtrl inside a parent widget and checks its layout, its notifications and its
 * custom drawing. The fixture gives the parent a window procedure that turns incoming messages
 * into short strings in one event list, so a test acts on the toolbar with simulated mouse input
 * and then compares that list. Layout tests read button rectangles back instead. Custom drawing is
 * checked with a subclass that logs each draw stage and steers the next ones by what it returns.
 */
#include "platform/ui/tool_bar_ctrl.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo {
namespace {

// A toolbar in a shown parent window whose message procedure records what the toolbar sends.
class ToolBarCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_parent.resize(600, 40);
        SetWindowProc(HandleFromWidget(&m_parent),
                      [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                          if (message == WM_COMMAND) {
                              // The low word of wParam carries the id of the button that was
                              // clicked.
                              m_events.push_back("command " + std::to_string(LowWord(wParam)));
                          } else if (message == WM_NOTIFY) {
                              // lParam points to a structure that begins with an NMHDR, and only
                              // its code tells which larger structure it really is. The code
                              // therefore has to be tested before either cast below.
                              auto* header = reinterpret_cast<NMHDR*>(lParam);
                              if (header->code == TBN_DROPDOWN) {
                                  auto* drop = reinterpret_cast<NMTOOLBAR*>(lParam);
                                  m_events.push_back("dropdown " + std::to_string(drop->iItem));
                                  m_dropRect = drop->rcButton;
                              } else if (header->code == TBN_HOTITEMCHANGE) {
                                  auto* hot = reinterpret_cast<NMTBHOTITEM*>(lParam);
                                  m_events.push_back("hot " + std::to_string(hot->idOld) + ">" +
                                                     std::to_string(hot->idNew));
                              }
                          }
                          return 0;
                      });
        // The parent widget owns the toolbar and deletes it, so the fixture keeps a plain pointer
        // and has no TearDown.
        m_toolBar = new ToolBarCtrl(
            &m_parent, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | TBSTYLE_TRANSPARENT);
        // With mixed buttons, a text is shown only on buttons that carry BTNS_SHOWTEXT. The width
        // tests rely on this.
        m_toolBar->SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
        EXPECT_TRUE(m_toolBar->SetBitmapSize(QSize(16, 16)));
        EXPECT_GE(m_images.AddMasked(Bitmap(16, 16, Rgb(0, 0, 255)), Rgb(240, 240, 226)), 0);
        m_toolBar->SetImageList(&m_images);
        m_toolBar->setGeometry(0, 0, 600, 30);
        m_parent.show();
    }

    // Appends one button. An empty text is stored as string index -1, meaning no string; any other
    // text is first added to the toolbar's string list and referred to by its index. A failed
    // ASSERT here leaves only this helper, and the test itself goes on.
    void Add(int id,
             std::uint8_t style,
             int image,
             std::u16string text = u"",
             std::uint8_t state = TBSTATE_ENABLED) {
        TBBUTTON button;
        button.idCommand = id;
        button.fsStyle = style;
        button.fsState = state;
        button.iBitmap = image;
        button.iString = text.empty() ? -1 : m_toolBar->AddString(text);
        ASSERT_TRUE(m_toolBar->InsertButton(-1, button));
    }

    // Asks for the rectangle at the time of the call, so the point is right even after buttons
    // were added or resized. EXPECT is used because ASSERT cannot be used in a function that
    // returns a value.
    QPoint CentreOf(int id) {
        QRect rect;
        EXPECT_TRUE(m_toolBar->GetRect(id, &rect));
        return rect.center();
    }

    // Measures with the toolbar's own font, so expected widths hold whatever font the platform
    // picks.
    int TextWidth(const char16_t* text) {
        return QFontMetrics(m_toolBar->font()).horizontalAdvance(ToQString(text));
    }

    QWidget m_parent;
    ToolBarCtrl* m_toolBar = nullptr;
    ImageList m_images{16, 16, 0, 50};
    std::vector<std::string> m_events;
    QRect m_dropRect;
};

TEST_F(ToolBarCtrlTest, ButtonWidthsFollowTheirContent) {
    Add(1, BTNS_SEP, 1);
    Add(2, BTNS_BUTTON | BTNS_AUTOSIZE, 0);
    Add(3, BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT, 0, u"Cache");
    Add(4, BTNS_BUTTON | BTNS_AUTOSIZE, 0, u"hidden text");  // mixed buttons: no text shown
    Add(5, BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT, I_IMAGENONE, u"Text");
    Add(6, BTNS_DROPDOWN | BTNS_AUTOSIZE, 0);
    Add(7, BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE, 0);
    // Each width is the content plus 8: an image alone gives 16 + 8 = 24, a text alone its
    // measured width + 8. Image and text together add a gap of 4 between them, and drop-down
    // styles add the width of their arrow.
    struct {
        int id;
        int expectedWidth;
    } kCases[] = {
        {1, ToolBarCtrl::kSeparatorWidth},
        {2, 16 + 8},
        {3, 16 + 4 + TextWidth(u"Cache") + 8},
        {4, 16 + 8},
        {5, TextWidth(u"Text") + 8},
        {6, 16 + 8 + ToolBarCtrl::kSplitArrowWidth},
        {7, 16 + 8 + ToolBarCtrl::kWholeArrowWidth},
    };
    // Running left edge: each button has to start where the widths before it add up to.
    int x = 0;
    for (const auto& c : kCases) {
        QRect rect;
        ASSERT_TRUE(m_toolBar->GetRect(c.id, &rect)) << c.id;
        EXPECT_EQ(rect.width(), c.expectedWidth) << c.id;
        EXPECT_EQ(rect.left(), x) << "buttons sit side by side: " << c.id;
        x += c.expectedWidth;
    }
    EXPECT_EQ(m_toolBar->ButtonText(3), u"Cache");
    // The text handed over for button 4 is not reported, since that button does not show it.
    EXPECT_EQ(m_toolBar->ButtonText(4), u"");
}

TEST_F(ToolBarCtrlTest, FixedWidthsAndHiddenButtons) {
    Add(1, BTNS_BUTTON, 0);
    Add(2, BTNS_SEP, 1);
    Add(3, BTNS_BUTTON, 0);
    TBBUTTONINFO info;
    // The mask names the fields SetButtonInfo is to apply. Here only cx counts.
    info.dwMask = TBIF_SIZE;
    info.cx = 120;
    ASSERT_TRUE(m_toolBar->SetButtonInfo(2, info));
    QRect rect;
    ASSERT_TRUE(m_toolBar->GetRect(3, &rect));
    // The first button takes 16 + 8 = 24 and the widened separator 120, so the third starts at
    // 144.
    EXPECT_EQ(rect.left(), 24 + 120);

    // The mask is replaced, not extended, so this call changes the state and leaves the width
    // alone.
    info.dwMask = TBIF_STATE;
    info.fsState = TBSTATE_HIDDEN;
    ASSERT_TRUE(m_toolBar->SetButtonInfo(2, info));
    // A hidden button has no rectangle and takes no room: the third button moves from 144 back to
    // 24.
    EXPECT_FALSE(m_toolBar->GetRect(2, &rect));
    ASSERT_TRUE(m_toolBar->GetRect(3, &rect));
    EXPECT_EQ(rect.left(), 24);

    // DeleteButton takes an index, not an id. Removing index 0 drops button 1; the hidden
    // separator still counts as index 0, which leaves button 3 at index 1.
    EXPECT_TRUE(m_toolBar->DeleteButton(0));
    EXPECT_EQ(m_toolBar->CommandToIndex(3), 1);
    EXPECT_FALSE(m_toolBar->DeleteButton(5));
    EXPECT_EQ(m_toolBar->CommandToIndex(1), -1);
}

TEST_F(ToolBarCtrlTest, ButtonHeightIsTheTallerOfImageAndTextPlusThePad) {
    const int text = QFontMetrics(m_toolBar->font()).height();
    EXPECT_EQ(m_toolBar->GetButtonSize().height(), std::max(16, text) + 6);
    // The pad set here replaces the initial 6 and may be negative: with a text height of 20 the
    // button goes from 26 to 18.
    m_toolBar->SetVerticalPad(-2);
    EXPECT_EQ(m_toolBar->GetButtonSize().height(), std::max(16, text) - 2);
}

TEST_F(ToolBarCtrlTest, ClicksAndDropDownsReachTheParent) {
    Add(1, BTNS_BUTTON, 0);
    Add(2, BTNS_CHECK, 0);
    Add(3, BTNS_DROPDOWN, 0);
    Add(4, BTNS_WHOLEDROPDOWN, 0);
    Add(5, BTNS_BUTTON, 0, u"", 0);  // disabled

    QTest::mouseClick(m_toolBar, Qt::LeftButton, {}, CentreOf(1));
    QTest::mouseClick(m_toolBar, Qt::LeftButton, {}, CentreOf(2));
    EXPECT_TRUE(m_toolBar->IsButtonChecked(2)) << "a check button toggles";
    QRect split;
    EXPECT_TRUE(m_toolBar->GetRect(3, &split));
    // Two clicks on one split button: 5 pixels in from the left edge hits the main part and sends
    // a command, 3 pixels in from the right edge hits the arrow and sends a drop-down.
    QTest::mouseClick(m_toolBar, Qt::LeftButton, {}, QPoint(split.left() + 5, split.center().y()));
    QTest::mouseClick(m_toolBar, Qt::LeftButton, {}, QPoint(split.right() - 3, split.center().y()));
    // The notification carries the rectangle of the whole button, not just of its arrow.
    EXPECT_EQ(m_dropRect, split);
    QTest::mouseClick(m_toolBar, Qt::LeftButton, {}, CentreOf(4));
    QTest::mouseClick(m_toolBar, Qt::LeftButton, {}, CentreOf(5));

    // Button 4 sends a drop-down and no command, even when clicked in its centre. Button 5 is
    // disabled and sends nothing.
    const std::vector<std::string> expected = {"command 1", "command 2", "command 3", "dropdown 3",
                                               "dropdown 4"};
    // Clicking may also change the hot item, so those events are left out here. `rfind("hot", 0)`
    // looks at position 0 only, which makes it a prefix test.
    std::vector<std::string> withoutHot;
    for (const auto& event : m_events) {
        if (event.rfind("hot", 0) != 0)
            withoutHot.push_back(event);
    }
    EXPECT_EQ(withoutHot, expected);
}

TEST_F(ToolBarCtrlTest, HotItemChangesAreNotifiedWithOldAndNewIds) {
    Add(1, BTNS_BUTTON, 0);
    Add(2, BTNS_SEP, 1);
    Add(3, BTNS_BUTTON, 0);
    QTest::mouseMove(m_toolBar, CentreOf(1));
    // Moving within the same button must add no event, since the hot item stays the same.
    QTest::mouseMove(m_toolBar, CentreOf(1) + QPoint(1, 0));
    QRect separator;
    EXPECT_TRUE(m_toolBar->GetRect(2, &separator));
    // A separator cannot be hot. Moving onto it reports a change from 1 to 0, where 0 stands for
    // no item.
    QTest::mouseMove(m_toolBar, separator.center());
    QTest::mouseMove(m_toolBar, CentreOf(3));
    QEvent leave(QEvent::Leave);
    // sendEvent delivers at once, so the last change is already recorded when the list is
    // compared.
    QCoreApplication::sendEvent(m_toolBar, &leave);
    EXPECT_EQ(m_events, (std::vector<std::string>{"hot 0>1", "hot 1>0", "hot 0>3", "hot 3>0"}));
    EXPECT_EQ(m_toolBar->HotItem(), 0);
}

class RecordingToolBar : public ToolBarCtrl {
  public:
    using ToolBarCtrl::ToolBarCtrl;
    std::vector<std::string> stages;

  protected:
    // The return value decides what the toolbar asks next. CDRF_NOTIFYITEMDRAW at the first stage
    // requests a call per item. Item 1 then answers that default drawing be skipped, while the
    // others ask to be called again after painting.
    LRESULT OnCustomDraw(NMCUSTOMDRAW& draw) override {
        switch (draw.dwDrawStage) {
            case CDDS_PREPAINT:
                stages.push_back("pre");
                return CDRF_NOTIFYITEMDRAW;
            case CDDS_ITEMPREPAINT:
                stages.push_back("item " + std::to_string(draw.dwItemSpec));
                return draw.dwItemSpec == 1 ? CDRF_SKIPDEFAULT : CDRF_NOTIFYPOSTPAINT;
            case CDDS_ITEMPOSTPAINT:
                stages.push_back("post " + std::to_string(draw.dwItemSpec));
                return CDRF_DODEFAULT;
        }
        return CDRF_DODEFAULT;
    }
};

TEST(ToolBarCtrlDrawTest, CustomDrawingIsAskedPerShownItem) {
    QWidget parent;
    auto* toolBar = new RecordingToolBar(&parent, TBSTYLE_FLAT | TBSTYLE_LIST);
    for (int id : {1, 2, 3}) {
        TBBUTTON button;
        button.idCommand = id;
        button.fsState =
            static_cast<std::uint8_t>(TBSTATE_ENABLED | (id == 3 ? TBSTATE_HIDDEN : 0));
        EXPECT_TRUE(toolBar->InsertButton(-1, button));
    }
    // The parent is never shown, so the size is set by hand and grab() renders the toolbar, which
    // triggers the painting.
    toolBar->resize(200, 30);
    (void)toolBar->grab();
    // Item 1 has no "post" entry because it asked to skip its default drawing. Item 3 is hidden
    // and is not asked about at all.
    EXPECT_EQ(toolBar->stages, (std::vector<std::string>{"pre", "item 1", "item 2", "post 2"}));
}

TEST_F(ToolBarCtrlTest, ToolTipTextsAreKeptById) {
    Add(1, BTNS_BUTTON, 0);
    m_toolBar->SetToolTipText(1, u"Edit Cache");
    EXPECT_EQ(m_toolBar->RegisteredToolTip(1), u"Edit Cache");
    // An id without a registered text answers an empty string.
    EXPECT_EQ(m_toolBar->RegisteredToolTip(2), u"");
}

}  // namespace
}  // namespace lumexo
