#pragma once
// The installer's wizard on Qt widgets: welcome, folder (with the choice of "&Everyone" or
// "Just &me"), confirmation, progress and finish pages for a new installation; for a product
// that is installed, a maintenance page (repair or remove) leads to confirmation, progress and
// finish. The progress page runs the session's standard actions on the user-interface thread,
// dispatching events between steps; "Cancel" there rolls the run back.
//
// Every control carries its id (below) and every page its title, so tests drive the wizard
// offscreen through the automation surface.

#include <QWizard>
#include <string>

#include "platform/installer/install_session.h"
#include "platform/installer/msiexec_command_line.h"
#include "platform/installer/package.h"

namespace lumexo::installer {

class FolderPage;
class MaintenancePage;
class ProgressPage;

// Control ids.
inline constexpr int kIdFolderEdit = 101;
inline constexpr int kIdEveryone = 103;
inline constexpr int kIdJustMe = 104;
inline constexpr int kIdRepair = 105;
inline constexpr int kIdRemove = 106;
inline constexpr int kIdProgressBar = 107;
inline constexpr int kIdProgressText = 108;
inline constexpr int kIdFinishText = 109;

struct WizardRequest {
    MsiexecAction action = MsiexecAction::kInstall;
    const Package* package = nullptr;  // null for a removal by product code
    std::string packagePath;
    std::string productCode;
    PropertyMap properties;
};

class InstallerWizard : public QWizard {
  public:
    enum PageId { kWelcome, kFolder, kMaintenance, kConfirm, kProgress, kFinish };

    InstallerWizard(InstallSession& session, const WizardRequest& request);
    ~InstallerWizard() override;

    // The outcome once the wizard has closed: the run's result, or "cancelled" when it was
    // closed before the run started.
    InstallResult Result() const { return m_result; }

    // Runs the session's actions for the choices made (the progress page calls it).
    void RunActions();
    bool running() const { return m_running; }
    const std::string& productName() const { return m_productName; }
    MsiexecAction chosenAction() const;

    int nextId() const override;
    void reject() override;

  private:
    InstallSession& m_session;
    FolderPage* m_folderPage = nullptr;
    MaintenancePage* m_maintenancePage = nullptr;
    ProgressPage* m_progressPage = nullptr;
    WizardRequest m_request;
    std::string m_productName;
    bool m_installed = false;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_ran = false;
    InstallResult m_result;
};

// Shows the wizard modally and answers the outcome.
InstallResult RunInstallerWizard(InstallSession& session, const WizardRequest& request);

}  // namespace lumexo::installer
