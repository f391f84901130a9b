#include "toolband/engine/control.h"

#include <gtest/gtest.h>

#include "tests/toolband/test_command.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/edit_control.h"
#include "toolband/engine/label_control.h"
#include "toolband/engine/menu_control.h"
#include "toolband/engine/separator_control.h"

namespace lumexo {
namespace {

using test::TestCommand;

TEST(ControlTest, DefaultsByKind) {
    TestCommand command("Test.Command");
    SeparatorControlC separator;
    ButtonControlC button(&command, u"Cache");
    ButtonControlC commandless(nullptr, u"");
    EXPECT_EQ(separator.GetKind(), ControlKind::kSeparator);
    EXPECT_EQ(separator.GetWidth(), 6);
    EXPECT_EQ(button.GetKind(), ControlKind::kButton);
    EXPECT_EQ(button.GetWidth(), 0);
    EXPECT_EQ(button.GetHeight(), 22);
    EXPECT_EQ(button.GetFlags(), 0u);
    EXPECT_EQ(commandless.GetFlags(), kNoCommand);
    EXPECT_EQ(button.GetId(), 0);
    EXPECT_EQ(button.GetControl(), &button);
    EXPECT_EQ(button.GetCollection(), nullptr);
    EXPECT_EQ(button.GetWindow(), nullptr);
    EXPECT_FALSE(button.SetFocus());
    EXPECT_FALSE(button.HasFocus());
}

TEST(ControlTest, HeightGivesTheVerticalOffset) {
    struct {
        int height;
        int offset;
    } kCases[] = {{22, 0}, {23, 0}, {24, 1}, {30, 4}, {31, 4}, {10, 0}};
    TestCommand command("Test.Command");
    EditControlC edit(&command);
    for (const auto& c : kCases) {
        edit.SetHeight(c.height);
        EXPECT_EQ(edit.GetHeight(), c.height);
        EXPECT_EQ(edit.verticalOffset(), c.offset) << "height " << c.height;
    }
}

TEST(ControlTest, FlagsAccumulateAndMinusOneClearsThem) {
    ButtonControlC button(nullptr, u"");
    button.AddFlags(kAutoSize);
    button.AddFlags(kToggleButton);
    EXPECT_EQ(button.GetFlags(), kNoCommand | kAutoSize | kToggleButton);
    EXPECT_TRUE(button.IsAutoSize());
    button.AddFlags(kClearFlags);
    EXPECT_EQ(button.GetFlags(), 0u);
    EXPECT_FALSE(button.IsAutoSize());
}

// Caption, tool tip and image: the command's value wins when it has one, and the control then
// drops its own caption or image for good.
TEST(ControlTest, CommandValuesWinOverTheControlsOwn) {
    TestCommand command("Test.Command");
    ButtonControlC button(&command, u"Layout caption");
    button.SetToolTip(u"Layout tip");
    button.SetImageId(210);

    EXPECT_EQ(button.GetCaption(), u"Layout caption");
    EXPECT_EQ(button.GetToolTip(), u"Layout tip");
    EXPECT_EQ(button.GetImageId(), 210);
    ASSERT_NE(button.GetBitmap(), nullptr) << "the control's own image, loaded from the module";
    EXPECT_EQ(button.GetMaskColor(), kDefaultMaskColor);

    command.SetText(u"Command text");
    command.SetToolTip(u"Command tip");
    command.SetImage(215, Rgb(1, 2, 3));
    EXPECT_EQ(button.GetCaption(), u"Command text");
    EXPECT_EQ(button.GetToolTip(), u"Command tip");
    EXPECT_EQ(button.GetImageId(), 215);
    EXPECT_EQ(button.GetBitmap(), command.GetBitmap());
    EXPECT_EQ(button.GetMaskColor(), Rgb(1, 2, 3));

    // Without the command's values the control's own caption and image are gone; its own tool
    // tip is not.
    command.SetText(u"");
    command.SetToolTip(u"");
    command.SetImage(0);
    EXPECT_EQ(button.GetCaption(), u"");
    EXPECT_EQ(button.GetToolTip(), u"Layout tip");
    EXPECT_EQ(button.GetImageId(), 0);
    EXPECT_EQ(button.GetBitmap(), nullptr);
}

TEST(ControlTest, ControlsObserveTheirCommandUntilDestroyed) {
    struct RecordingButton : ButtonControlC {
        RecordingButton(CommandI* command, int& calls)
            : ButtonControlC(command, u""), m_calls(calls) {}
        void OnTextChanged() override { ++m_calls; }
        int& m_calls;
    };
    int calls = 0;
    TestCommand command("Test.Command");
    {
        RecordingButton first(&command, calls);
        RecordingButton second(&command, calls);
        command.SetText(u"a");
        EXPECT_EQ(calls, 2);
    }
    command.SetText(u"b");
    EXPECT_EQ(calls, 2) << "deregistered on destruction";
}

TEST(ControlTest, FindByIdAnswersItselfOnly) {
    ButtonControlC button(nullptr, u"");
    EXPECT_EQ(button.FindById(0), &button) << "unattached controls have id 0";
    EXPECT_EQ(button.FindById(3), nullptr);
}

}  // namespace
}  // namespace lumexo
