#include "platform/installer/wizard/wizard_pages.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/base/text.h"
#include "platform/installer/wizard/installer_wizard.h"
#include "platform/ui/window.h"

namespace lumexo::installer {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

QWizardPage* CreateWelcomePage(const std::string& productName) {
    auto* page = new QWizardPage;
    page->setTitle(Q("Welcome to the " + productName + " Setup Wizard"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        WrappedLabel(Q("The installer will guide you through the steps required to install " +
                       productName + " on your computer."),
                     page));
    layout->addStretch();
    layout->addWidget(WrappedLabel(Q("Click \"Next\" to continue or \"Cancel\" to exit."), page));
    return page;
}

QWizardPage* CreateConfirmPage(const std::string& productName) {
    auto* page = new QWizardPage;
    page->setTitle(Q("Confirm"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        WrappedLabel(Q("The installer is ready to make the changes to " + productName +
                       " on your computer.\n\nClick \"Next\" to start."),
                     page));
    layout->addStretch();
    // From here on there is no going back: the next page runs the actions.
    page->setCommitPage(true);
    page->setButtonText(QWizard::CommitButton, "&Next >");
    return page;
}

FolderPage::FolderPage(const std::string& productName, const std::string& defaultFolder) {
    setTitle("Select Installation Folder");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedLabel(
        Q("The installer will install " + productName + " to the following folder."), this));
    layout->addWidget(new QLabel("&Folder:", this));
    m_folder = new QLineEdit(Q(defaultFolder), this);
    SetWindowId(m_folder, kIdFolderEdit);
    static_cast<QLabel*>(layout->itemAt(1)->widget())->setBuddy(m_folder);
    layout->addWidget(m_folder);
    layout->addSpacing(12);
    layout->addWidget(WrappedLabel(
        Q("Install " + productName + " for yourself, or for anyone who uses this computer:"),
        this));
    m_everyone = new QRadioButton("&Everyone", this);
    auto* justMe = new QRadioButton("Just &me", this);
    SetWindowId(m_everyone, kIdEveryone);
    SetWindowId(justMe, kIdJustMe);
    auto* group = new QButtonGroup(this);
    group->addButton(m_everyone);
    group->addButton(justMe);
    justMe->setChecked(true);
    layout->addWidget(m_everyone);
    layout->addWidget(justMe);
    layout->addStretch();
    connect(m_folder, &QLineEdit::textChanged, this, [this] { emit completeChanged(); });
}

std::string FolderPage::Folder() const {
    return m_folder->text().trimmed().toStdString();
}

bool FolderPage::ForEveryone() const {
    return m_everyone->isChecked();
}

bool FolderPage::isComplete() const {
    return !m_folder->text().trimmed().isEmpty();
}

MaintenancePage::MaintenancePage(const std::string& productName) {
    setTitle(Q("Welcome to the " + productName + " Setup Wizard"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        WrappedLabel(Q("Select whether you want to repair or remove " + productName + "."), this));
    auto* repair = new QRadioButton(Q("&Repair " + productName), this);
    m_remove = new QRadioButton(Q("Re&move " + productName), this);
    SetWindowId(repair, kIdRepair);
    SetWindowId(m_remove, kIdRemove);
    auto* group = new QButtonGroup(this);
    group->addButton(repair);
    group->addButton(m_remove);
    repair->setChecked(true);
    layout->addWidget(repair);
    layout->addWidget(
        WrappedLabel("Repairs errors in the most recent installation by fixing "
                     "missing and corrupt files, shortcuts and registry entries.",
                     this));
    layout->addWidget(m_remove);
    layout->addWidget(WrappedLabel(Q("Removes " + productName + " from your computer."), this));
    layout->addStretch();
}

bool MaintenancePage::RemoveChosen() const {
    return m_remove->isChecked();
}

ProgressPage::ProgressPage(InstallerWizard& wizard) : m_wizard(wizard) {
    auto* layout = new QVBoxLayout(this);
    m_title = WrappedLabel("", this);
    m_text = WrappedLabel("", this);
    SetWindowId(m_text, kIdProgressText);
    m_bar = new QProgressBar(this);
    SetWindowId(m_bar, kIdProgressBar);
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    layout->addWidget(m_title);
    layout->addSpacing(12);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addStretch();
}

void ProgressPage::initializePage() {
    const std::string name = m_wizard.productName();
    switch (m_wizard.chosenAction()) {
        case MsiexecAction::kRemove:
            setTitle(Q("Removing " + name));
            m_title->setText(Q("Please wait while " + name + " is removed."));
            break;
        case MsiexecAction::kRepair:
            setTitle(Q("Repairing " + name));
            m_title->setText(Q("Please wait while " + name + " is repaired."));
            break;
        default:
            setTitle(Q("Installing " + name));
            m_title->setText(Q("Please wait while " + name + " is installed."));
    }
    // The run starts once the page is on screen.
    QTimer::singleShot(0, this, [this] { m_wizard.RunActions(); });
}

bool ProgressPage::isComplete() const {
    return m_done;
}

void ProgressPage::ShowStep(const std::string& text, int done, int total) {
    m_text->setText(Q(text));
    m_bar->setRange(0, std::max(total, done));
    m_bar->setValue(done);
}

void ProgressPage::MarkDone() {
    m_bar->setValue(m_bar->maximum());
    m_done = true;
    emit completeChanged();
}

FinishPage::FinishPage(InstallerWizard& wizard) : m_wizard(wizard) {
    auto* layout = new QVBoxLayout(this);
    m_text = WrappedLabel("", this);
    SetWindowId(m_text, kIdFinishText);
    layout->addWidget(m_text);
    layout->addStretch();
    setFinalPage(true);
}

void FinishPage::initializePage() {
    const InstallResult result = m_wizard.Result();
    const std::string name = m_wizard.productName();
    const char* done = m_wizard.chosenAction() == MsiexecAction::kRemove   ? "removed"
                       : m_wizard.chosenAction() == MsiexecAction::kRepair ? "repaired"
                                                                           : "installed";
    if (result.exitCode == kExitSuccess) {
        setTitle(Q(name + " has been " + done));
        m_text->setText(
            Q(name + " has been successfully " + done + ".\n\nClick \"Finish\" to exit."));
    } else {
        setTitle(result.exitCode == kExitCancelled ? "Interrupted" : "Failed");
        m_text->setText(Q(result.message + "\n\nClick \"Finish\" to exit."));
    }
}

}  // namespace lumexo::installer
