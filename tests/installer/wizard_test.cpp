// The installer's wizard, driven offscreen: a new installation page by page (with a
// screenshot of each), cancelling before and during the run, and the maintenance pages that
// remove an installed product.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/base/text.h"
#include "platform/installer/installed_products.h"
#include "platform/installer/wizard/installer_wizard.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_loop.h"
#include "tests/installer/installer_test_util.h"

namespace lumexo::test {
namespace {

using namespace installer;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WizardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        package = TestPackage("1.2.03", kTestProductCode);
        packagePath = WriteTestPackage(profile, "test.msi", package);
        ASSERT_TRUE(session = InstallSession::Begin(&failure)) << failure.message;
        request.package = &package;
        request.packagePath = packagePath;
        request.productCode = kTestProductCode;
    }

    std::string Shot(const std::string& name) const {
        const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
        return ((dir && *dir) ? fs::path(dir) : fs::path(profile.path())) / name;
    }
    void Screenshot(InstallerWizard& wizard, const std::string& name) {
        EXPECT_TRUE(automation::SaveScreenshot(&wizard, Shot(name))) << name;
    }
    // Runs the user-interface thread until the wizard shows its finish page.
    bool RunToFinish(InstallerWizard& wizard) {
        return PumpMessagesUntil([&] { return wizard.currentId() == InstallerWizard::kFinish; },
                                 60s);
    }
    std::string FinishText(InstallerWizard& wizard) {
        return U8(automation::GetControlText(automation::FindControlById(&wizard, kIdFinishText)));
    }

    TempProfile profile;
    Package package;
    std::string packagePath;
    InstallResult failure;
    std::unique_ptr<InstallSession> session;
    WizardRequest request;
};

TEST_F(WizardTest, ANewInstallationGoesThroughEveryPage) {
    InstallerWizard wizard(*session, request);
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), "Lumexo Test Product Setup");
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kWelcome);
    Screenshot(wizard, "wizard-1-welcome.png");

    wizard.next();
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kFolder);
    QWidget* folder = automation::FindControlById(&wizard, kIdFolderEdit);
    ASSERT_TRUE(folder);
    EXPECT_EQ(U8(automation::GetControlText(folder)), TestInstallFolder(profile))
        << "the formatted default of TARGETDIR";
    auto* justMe = static_cast<QRadioButton*>(automation::FindControlById(&wizard, kIdJustMe));
    auto* everyone = static_cast<QRadioButton*>(automation::FindControlById(&wizard, kIdEveryone));
    ASSERT_TRUE(justMe && everyone);
    EXPECT_EQ(everyone->text(), "&Everyone");
    EXPECT_EQ(justMe->text(), "Just &me");
    EXPECT_TRUE(justMe->isChecked()) << "Just me is the default";
    const std::string chosen = profile.path() + "/Chosen Folder";
    ASSERT_TRUE(automation::SetControlText(folder, U16(chosen)));
    Screenshot(wizard, "wizard-2-folder.png");
    ASSERT_TRUE(automation::SetControlText(folder, u""));
    EXPECT_FALSE(wizard.currentPage()->isComplete()) << "no folder, no next page";
    ASSERT_TRUE(automation::SetControlText(folder, U16(chosen)));

    wizard.next();
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kConfirm);
    Screenshot(wizard, "wizard-3-confirm.png");

    wizard.next();
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kProgress);
    // Runs inside the first step's dispatching, so the page shows a run in progress.
    QTimer::singleShot(0, &wizard, [&] { Screenshot(wizard, "wizard-4-progress.png"); });
    ASSERT_TRUE(RunToFinish(wizard));
    Screenshot(wizard, "wizard-5-finish.png");
    EXPECT_EQ(wizard.Result().exitCode, kExitSuccess) << wizard.Result().message;
    EXPECT_NE(FinishText(wizard).find("has been successfully installed"), std::string::npos);
    EXPECT_TRUE(fs::exists(chosen + "/docs/readme.txt"));
    auto product = FindInstalledProduct(kTestProductCode);
    ASSERT_TRUE(product);
    EXPECT_FALSE(product->perMachine) << "installed just for the user";
}

TEST_F(WizardTest, ClosingBeforeTheRunCancelsWithoutChanges) {
    InstallerWizard wizard(*session, request);
    wizard.show();
    wizard.next();
    wizard.reject();
    EXPECT_EQ(wizard.Result().exitCode, kExitCancelled);
    EXPECT_TRUE(ListInstalledProducts().empty());
    EXPECT_FALSE(fs::exists(TestInstallFolder(profile)));
}

TEST_F(WizardTest, CancelDuringTheRunRollsItBack) {
    InstallerWizard wizard(*session, request);
    wizard.show();
    wizard.next();
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kProgress);
    QTimer::singleShot(0, &wizard, [&] { wizard.reject(); });
    ASSERT_TRUE(RunToFinish(wizard));
    Screenshot(wizard, "wizard-6-cancelled.png");
    EXPECT_EQ(wizard.Result().exitCode, kExitCancelled);
    EXPECT_NE(FinishText(wizard).find("was cancelled. Nothing was changed."), std::string::npos)
        << FinishText(wizard);
    EXPECT_TRUE(ListInstalledProducts().empty());
    EXPECT_FALSE(fs::exists(TestInstallFolder(profile)));
    EXPECT_EQ(SelfRegistration(), "");
}

TEST_F(WizardTest, AnInstalledProductOpensOnTheMaintenancePageAndCanBeRemoved) {
    ASSERT_EQ(session->Install(package, packagePath, {}, {}).exitCode, kExitSuccess);
    InstallerWizard wizard(*session, request);
    wizard.show();
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kMaintenance);
    auto* repair = static_cast<QRadioButton*>(automation::FindControlById(&wizard, kIdRepair));
    ASSERT_TRUE(repair);
    EXPECT_TRUE(repair->isChecked()) << "repair is the default";
    Screenshot(wizard, "wizard-7-maintenance.png");
    ASSERT_TRUE(automation::ClickButton(automation::FindControlById(&wizard, kIdRemove)));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), InstallerWizard::kConfirm);
    wizard.next();
    ASSERT_TRUE(RunToFinish(wizard));
    Screenshot(wizard, "wizard-8-removed.png");
    EXPECT_EQ(wizard.Result().exitCode, kExitSuccess) << wizard.Result().message;
    EXPECT_NE(FinishText(wizard).find("has been successfully removed"), std::string::npos);
    EXPECT_TRUE(ListInstalledProducts().empty());
    EXPECT_FALSE(fs::exists(TestInstallFolder(profile)));
}

}  // namespace
}  // namespace lumexo::test
