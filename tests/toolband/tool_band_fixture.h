#pragma once
// A toolbar in a band host, with commands that live as long as the test and a way to add
// controls the way the layout builder does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolband/band_host.h"
#include "tests/toolband/test_command.h"
#include "toolband/engine/control.h"
#include "toolband/engine/tool_band.h"

namespace lumexo::test {

// What the layout document sets on a control: display style, flags, width, image, tool tip.
struct ControlSetup {
    ControlSetup(DisplayStyle style = 0,
                 ControlFlags flags = 0,
                 int width = 0,
                 int image = 0,
                 std::u16string toolTip = u"")
        : style(style), flags(flags), width(width), image(image), toolTip(std::move(toolTip)) {}
    DisplayStyle style;
    ControlFlags flags;
    int width;
    int image;
    std::u16string toolTip;
};

class ToolBandFixture : public ::testing::Test {
  protected:
    explicit ToolBandFixture(int width = 600, BandHost::Parent parent = BandHost::Parent::kRebar)
        : m_host(width, parent) {}

    ToolBandC& band() { return m_host.toolBand(); }
    BandHost& host() { return m_host; }

    TestCommand* Command(const char* name) {
        m_commands.push_back(std::make_unique<TestCommand>(name, &m_log));
        return m_commands.back().get();
    }

    // As the layout builder: style, flags, width, image and tool tip (a separator gets its
    // flags only), then appended.
    template <typename Control>
    Control* Add(std::unique_ptr<Control> control, const ControlSetup& setup = {}) {
        Control* raw = control.get();
        if (raw->GetKind() == ControlKind::kSeparator) {
            raw->AddFlags(setup.flags);
            EXPECT_TRUE(band().AddControl(std::move(control)));
            return raw;
        }
        raw->SetDisplayStyle(setup.style);
        raw->AddFlags(setup.flags);
        raw->SetWidth(setup.width);
        raw->SetImageId(setup.image);
        raw->SetToolTip(setup.toolTip);
        EXPECT_TRUE(band().AddControl(std::move(control)));
        return raw;
    }

    QRect ButtonRect(const ControlC* control) {
        QRect rect;
        EXPECT_TRUE(band().GetRect(control->GetId(), &rect));
        return rect;
    }

    // Declared before the host: the commands outlive the controls.
    EventLog m_log;
    std::vector<std::unique_ptr<TestCommand>> m_commands;
    BandHost m_host;
};

}  // namespace lumexo::test
