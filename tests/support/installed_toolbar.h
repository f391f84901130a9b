#pragma once
// A fresh profile with the toolbar installed as setup installs it (Lumexo.dll and the broker in
// a folder of their own, the module registered, the broker's elevation policy written), and
// lumexo-browser driven by headless scripts, with Protected Mode or without.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_profile.h"

namespace lumexo::test {

enum class BrowserMode { kProtected, kMedium };
const char* BrowserModeName(BrowserMode mode);

class InstalledToolbarTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Runs the script in a headless browser; its standard output, the exit code checked.
    std::string RunBrowser(BrowserMode mode, const std::string& script, int expectedExit = 0);

    // Where a screenshot named `name` goes: $LUMEXO_SCREENSHOT_DIR, else the profile.
    std::string Screenshot(const char* name) const;

    TempProfile profile;
    std::string dll;  // the installed module
};

}  // namespace lumexo::test
