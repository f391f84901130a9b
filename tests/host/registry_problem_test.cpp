// A browser started on a registry file it cannot read says so, with the registry's own sentence
// about why, instead of starting silently without its toolbars.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/window/registry_problem.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/ui/automation.h"
#include "tests/support/temp_profile.h"

namespace lumexo::host::test {
namespace {

class RegistryProblemTest : public ::testing::Test {
  protected:
    void SetUp() override { automation::Reset(); }
    void TearDown() override {
        automation::Reset();
        RegistryReset();
    }

    // Puts a text file where the registry database belongs; answers the registry's sentence
    // about it.
    std::string DamageRegistry() {
        RegistryReset();
        const std::string path = m_profile.path() + "/registry.db";
        for (const char* suffix : {"-wal", "-shm"})
            std::filesystem::remove(path + suffix);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << std::string(4096, 'x') << "not a registry\n";
        HKEY key = kNullHKey;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software", KEY_READ, &key), ERROR_BADDB);
        return RegistryDiagnostic();
    }

    lumexo::test::TempProfile m_profile;
};

TEST_F(RegistryProblemTest, ASoundRegistryIsNoProblem) {
    for (auto mode : {BrowserApp::Mode::kInteractive, BrowserApp::Mode::kHeadless}) {
        std::ostringstream errors;
        EXPECT_FALSE(ReportRegistryProblem(mode, errors));
        EXPECT_EQ(errors.str(), "");
    }
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

TEST_F(RegistryProblemTest, ADamagedRegistryIsToldInABoxOrOnStandardError) {
    const std::string diagnostic = DamageRegistry();
    ASSERT_NE(diagnostic.find("registry.db"), std::string::npos) << diagnostic;

    std::ostringstream headlessErrors;
    EXPECT_TRUE(ReportRegistryProblem(BrowserApp::Mode::kHeadless, headlessErrors));
    EXPECT_NE(headlessErrors.str().find(diagnostic), std::string::npos) << headlessErrors.str();
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "no one answers a box when headless";

    automation::QueueMessageBoxAnswer(IDOK);
    std::ostringstream interactiveErrors;
    EXPECT_TRUE(ReportRegistryProblem(BrowserApp::Mode::kInteractive, interactiveErrors));
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    const std::string boxText = U8(automation::ShownMessageBoxes()[0].text);
    EXPECT_NE(boxText.find(diagnostic), std::string::npos) << boxText;
    EXPECT_NE(boxText.find("toolbars"), std::string::npos) << boxText;
}

}  // namespace
}  // namespace lumexo::host::test
