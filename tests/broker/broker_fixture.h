#pragma once
// A fresh profile with the broker's elevation policy registered for a chosen program of the
// build folder, as setup registers it.

#include <gtest/gtest.h>
#include <string>

#include "platform/base/win_types.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {

class BrokerFixture : public ::testing::Test {
  protected:
    // Registers `programName` (a file of the build's bin folder) under the broker id with the
    // given policy (3: start at medium integrity without asking).
    void RegisterBroker(const std::string& programName, DWORD policy = 3);
    // Registers the real broker program.
    void RegisterRealBroker() { RegisterBroker("LumexoHelper.exe"); }

    // Switches this process (and the children it starts) to low integrity.
    void BecomeLowIntegrity();

    std::string ProfilePath(const std::string& name) const { return m_profile.path() + "/" + name; }

    TempProfile m_profile;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool PathExists(const std::string& path);

}  // namespace lumexo::test
