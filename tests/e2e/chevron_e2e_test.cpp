// The rebar's chevron with the real toolbar, end to end: in the browser's 800-pixel window the
// toolbar's band is narrower than its controls, the chevron's menu lists exactly the buttons
// that are cut off, and choosing one runs its command.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/installed_toolbar.h"

namespace lumexo::test {
namespace {

using ChevronEndToEndTest = InstalledToolbarTest;

// What the chevron's menu offered: the rest of each "chevron: " line.
std::vector<std::string> ChevronItems(const std::string& output) {
    std::vector<std::string> items;
    std::istringstream lines(output);
    const std::string prefix = "chevron: ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0)
            items.push_back(line.substr(prefix.size()));
    }
    return items;
}

// The caption of each button of the toolbar's own row (items of its menus are indented).
std::vector<std::string> RowButtons(const std::string& output) {
    std::vector<std::string> captions;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("button | ", 0) != 0)
            continue;
        const std::size_t command = line.find(" | ") + 3;
        const std::size_t caption = line.find(" | ", command) + 3;
        captions.push_back(line.substr(caption, line.find(" | ", caption) - caption));
    }
    return captions;
}

TEST_F(ChevronEndToEndTest, TheMenuListsTheCutOffButtonsAndAChoiceRunsItsCommand) {
    const BrowserMode kModes[] = {BrowserMode::kProtected, BrowserMode::kMedium};
    for (BrowserMode mode : kModes) {
        const std::string shot = Screenshot(
            mode == BrowserMode::kProtected ? "e2e-chevron-low.png" : "e2e-chevron-medium.png");
        const std::string page = "file://" + std::string(LUMEXO_E2E_DATA) + "/page.htm";
        // The cookie editor is modal: the lines between in-dialog and end-dialog act on it.
        const std::string output = RunBrowser(
            mode, "navigate \"" + page + "\"\ndump-toolbar\nscreenshot \"" + shot + "\"\n" +
                      "in-dialog\ndialog-dump\ndialog-click Cancel\nend-dialog\n" +
                      "chevron 1 \"Edit Cookie\"\nquit\n");
        const std::vector<std::string> buttons = RowButtons(output);
        const std::vector<std::string> items = ChevronItems(output);
        ASSERT_FALSE(items.empty()) << BrowserModeName(mode) << ": no chevron at 800 pixels\n"
                                    << output;
        // The buttons past the band's width are the last ones of the row, in order; those
        // that fit are not offered.
        ASSERT_LT(items.size(), buttons.size()) << BrowserModeName(mode) << output;
        const std::vector<std::string> cutOff(buttons.end() - static_cast<long>(items.size()),
                                              buttons.end());
        EXPECT_EQ(items, cutOff) << BrowserModeName(mode) << output;
        EXPECT_EQ(items.back(), "Edit Cookie") << BrowserModeName(mode);
        // Choosing the item ran the button's command: its dialog opened.
        EXPECT_NE(output.find("Dialog: Edit Cookie\n"), std::string::npos)
            << BrowserModeName(mode) << output;
    }
}

}  // namespace
}  // namespace lumexo::test
