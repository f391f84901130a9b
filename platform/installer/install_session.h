#pragma once
// One run of the installer's standard actions over a package, under the profile's installer
// lock and its rollback journal (install_journal.h):
//
//   install  FindRelatedProducts (installed products with the package's upgrade codes, in the
//            version ranges of its Upgrade rows, into their action properties),
//            InstallInitialize, RemoveExistingProducts (those found, right away), CreateFolders
//            and InstallFiles (the features' files into their folders; TARGETDIR, when empty,
//            is the root folder's formatted default), SelfRegModules, RegisterProduct (cached
//            package and the installed-programs entry), InstallFinalize
//   remove   the keys handed to the product after it was installed (installed_products.h),
//            SelfUnregModules, RemoveFiles, RemoveFolders, UnregisterProduct
//   repair   every file written again, modules registered again, the entry written again
//
// A run either finishes or changes nothing: a failure, a cancel (the progress function answers
// false) or a kill part way is rolled back, the last one by the next run.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/installer/install_journal.h"
#include "platform/installer/installed_products.h"
#include "platform/installer/installer_lock.h"
#include "platform/installer/package.h"

namespace lumexo::installer {

// Exit codes, the original installer's.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitCancelled = 1602;
inline constexpr int kExitFailed = 1603;
inline constexpr int kExitUnknownProduct = 1605;
inline constexpr int kExitAlreadyRunning = 1618;
inline constexpr int kExitPackageOpenFailed = 1619;
inline constexpr int kExitInvalidCommandLine = 1639;

struct InstallResult {
    int exitCode = kExitSuccess;
    std::string message;  // one sentence for the user; empty on plain success
};

struct ProgressStep {
    std::string description;
    int done = 0;
    int total = 0;
};
// Told before each step; answering false cancels the run.
using ProgressFunction = std::function<bool(const ProgressStep&)>;

using PropertyMap = std::map<std::string, std::string>;

// "[Name]" replaced by the property's value (empty when unknown).
std::string FormatText(const std::string& text, const PropertyMap& properties);

// The package's properties with the installer's own (ProgramFilesFolder) and `overrides`.
PropertyMap SessionProperties(const Package& package, const PropertyMap& overrides);

// The folder the product goes to: TARGETDIR when given, else its formatted default.
std::string TargetFolder(const Package& package, const PropertyMap& properties);

// Installed products that the package's Upgrade rows find (OnlyDetect rows included).
std::vector<InstalledProduct> FindRelatedProducts(const Package& package);

class InstallSession {
  public:
    // Takes the installer lock and undoes what an earlier run left behind. Null with the
    // exit code and sentence in `failure` (kExitAlreadyRunning while another run holds it).
    static std::unique_ptr<InstallSession> Begin(InstallResult* failure);

    InstallResult Install(const Package& package,
                          const std::string& packagePath,
                          const PropertyMap& overrides,
                          const ProgressFunction& progress);
    InstallResult Remove(const std::string& productCode, const ProgressFunction& progress);
    InstallResult Repair(const Package& package,
                         const std::string& packagePath,
                         const ProgressFunction& progress);

  private:
    class Run;
    InstallSession(std::unique_ptr<InstallerLock> lock,
                   std::unique_ptr<InstallJournal> journal,
                   std::string installerFolder);

    std::unique_ptr<InstallerLock> m_lock;
    std::unique_ptr<InstallJournal> m_journal;
    std::string m_installerFolder;
};

}  // namespace lumexo::installer
