#pragma once
// The pages of the installer's wizard (installer_wizard.h).

#include <QWizardPage>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace lumexo::installer {

class InstallerWizard;

QWizardPage* CreateWelcomePage(const std::string& productName);
QWizardPage* CreateConfirmPage(const std::string& productName);

class FolderPage : public QWizardPage {
  public:
    FolderPage(const std::string& productName, const std::string& defaultFolder);
    std::string Folder() const;
    bool ForEveryone() const;
    bool isComplete() const override;

  private:
    QLineEdit* m_folder;
    QRadioButton* m_everyone;
};

class MaintenancePage : public QWizardPage {
  public:
    explicit MaintenancePage(const std::string& productName);
    bool RemoveChosen() const;

  private:
    QRadioButton* m_remove;
};

class ProgressPage : public QWizardPage {
  public:
    explicit ProgressPage(InstallerWizard& wizard);
    void initializePage() override;
    bool isComplete() const override;
    // Shows a step; called by the wizard while its run goes on.
    void ShowStep(const std::string& text, int done, int total);
    void MarkDone();

  private:
    InstallerWizard& m_wizard;
    QLabel* m_title;
    QLabel* m_text;
    QProgressBar* m_bar;
    bool m_done = false;
};

class FinishPage : public QWizardPage {
  public:
    explicit FinishPage(InstallerWizard& wizard);
    void initializePage() override;

  private:
    InstallerWizard& m_wizard;
    QLabel* m_text;
};

}  // namespace lumexo::installer
