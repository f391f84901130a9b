#include "platform/installer/wizard/installer_wizard.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include "platform/installer/installed_products.h"
#include "platform/installer/wizard/wizard_pages.h"
#include "platform/ui/application.h"
#include "platform/ui/modal.h"

namespace lumexo::installer {

InstallerWizard::InstallerWizard(InstallSession& session, const WizardRequest& request)
    : m_session(session), m_request(request) {
    auto installed = FindInstalledProduct(request.productCode);
    m_installed = installed.has_value();
    m_productName = request.package ? request.package->Property("ProductName")
                                    : (installed ? installed->productName : request.productCode);
    setWindowTitle(QString::fromStdString(m_productName + " Setup"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnLastPage);
    setOption(QWizard::NoCancelButtonOnLastPage);

    std::string defaultFolder;
    if (request.package)
        defaultFolder =
            TargetFolder(*request.package, SessionProperties(*request.package, request.properties));
    m_folderPage = new FolderPage(m_productName, defaultFolder);
    m_maintenancePage = new MaintenancePage(m_productName);
    m_progressPage = new ProgressPage(*this);
    setPage(kWelcome, CreateWelcomePage(m_productName));
    setPage(kFolder, m_folderPage);
    setPage(kMaintenance, m_maintenancePage);
    setPage(kConfirm, CreateConfirmPage(m_productName));
    setPage(kProgress, m_progressPage);
    setPage(kFinish, new FinishPage(*this));

    // A product that is installed opens on its maintenance page; a removal asks only to
    // confirm.
    if (request.action == MsiexecAction::kRemove)
        setStartId(kConfirm);
    else if (m_installed || request.action == MsiexecAction::kRepair)
        setStartId(kMaintenance);
    else
        setStartId(kWelcome);
    m_result = {kExitCancelled,
                "Setup of " + m_productName + " was cancelled. Nothing was changed."};
}

InstallerWizard::~InstallerWizard() = default;

MsiexecAction InstallerWizard::chosenAction() const {
    if (m_request.action == MsiexecAction::kRemove)
        return MsiexecAction::kRemove;
    if (m_installed || m_request.action == MsiexecAction::kRepair)
        return m_maintenancePage->RemoveChosen() ? MsiexecAction::kRemove : MsiexecAction::kRepair;
    return MsiexecAction::kInstall;
}

int InstallerWizard::nextId() const {
    switch (currentId()) {
        case kWelcome:
            return kFolder;
        case kFolder:
        case kMaintenance:
            return kConfirm;
        case kConfirm:
            return kProgress;
        case kProgress:
            return kFinish;
        default:
            return -1;
    }
}

void InstallerWizard::reject() {
    if (m_running) {
        // The run stops at its next step and rolls back; the finish page then tells so.
        m_cancelRequested = true;
        return;
    }
    QWizard::reject();
}

void InstallerWizard::RunActions() {
    if (m_ran)
        return;
    m_ran = true;
    m_running = true;
    auto progress = [this](const ProgressStep& step) {
        m_progressPage->ShowStep(step.description, step.done, step.total);
        QCoreApplication::processEvents();
        return !m_cancelRequested;
    };
    switch (chosenAction()) {
        case MsiexecAction::kInstall: {
            PropertyMap properties = m_request.properties;
            properties["TARGETDIR"] = m_folderPage->Folder();
            // ALLUSERS empty installs for the user alone.
            properties.insert_or_assign("ALLUSERS",
                                        std::string(m_folderPage->ForEveryone() ? 1 : 0, '1'));
            m_result =
                m_session.Install(*m_request.package, m_request.packagePath, properties, progress);
            break;
        }
        case MsiexecAction::kRepair:
            if (m_request.package) {
                m_result = m_session.Repair(*m_request.package, m_request.packagePath, progress);
            } else {
                m_result.exitCode = kExitFailed;
                m_result.message = std::string("Repair of ").append(m_productName);
                m_result.message += " needs its package.";
            }
            break;
        default:
            m_result = m_session.Remove(m_request.productCode, progress);
    }
    m_running = false;
    m_progressPage->MarkDone();
    next();
}

InstallResult RunInstallerWizard(InstallSession& session, const WizardRequest& request) {
    if (!EnsureUiApplication())
        return {kExitFailed, "The installer's wizard cannot be shown."};
    InstallerWizard wizard(session, request);
    (void)RunModalDialog(wizard);  // the outcome is the run's, not the dialog's
    return wizard.Result();
}

}  // namespace lumexo::installer
