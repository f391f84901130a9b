#pragma once
// The folder chooser of folder options: a modal dialog "Choose folder" over the folder view
// (folders only) with the buttons "Select" (id 1) and "Cancel" (id 2). Select is enabled only
// while a selected entry names something that exists; at the top level the entry "/" is the
// root. Select answers the current folder joined with the selected entry's name.

#include <string>
#include <string_view>

#include <QDialog>

#include "platform/ui/hwnd.h"

class QPushButton;

namespace lumexo {

class ShellListC;

inline constexpr std::u16string_view kFolderDialogTitle = u"Choose folder";

class FolderDialogC final : public QDialog {
  public:
    // Starts in `initialFolder`; the user's home folder when it is empty or does not exist.
    FolderDialogC(QWidget* owner, std::u16string_view initialFolder);

    // Runs modally; the chosen path, or "" when cancelled.
    std::u16string Choose();
    // The path Select would answer now ("" when Select is disabled).
    const std::u16string& chosenPath() const { return m_chosenPath; }
    ShellListC* shellList() const { return m_shellList; }

  private:
    void OnFileNameChange();
    void OnSelect();

    ShellListC* m_shellList;
    QPushButton* m_select;
    std::u16string m_chosenPath;
    std::u16string m_result;
};

// Shows the folder chooser over `owner`; "" when the user cancels.
std::u16string ChooseFolder(HWND owner, std::u16string_view initialFolder);

}  // namespace lumexo
