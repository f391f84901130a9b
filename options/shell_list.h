#pragma once
// The folder view shared by the options file dialog and the folder chooser: a "Look in:" row
// with the current folder and an up button, and the list of the folder's entries (folders
// first, then the files the filter lets through). The top level, above "/", lists the one root
// "/" as the computer's drive list would list the drives.
//
// Control ids, as the automation finds them: 1091 the "Look in:" label, 1137 the current
// folder, 40961 the up button, 1120 the entry list.

#include <functional>
#include <string>
#include <string_view>

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumexo {

inline constexpr int kLookInLabelId = 1091;
inline constexpr int kLookInFolderId = 1137;
inline constexpr int kUpButtonId = 40961;
inline constexpr int kEntryListId = 1120;

enum class ShowFiles { kNo, kXmlOnly, kTextOnly };

class ShellListC final : public QWidget {
  public:
    ShellListC(QWidget* parent, ShowFiles showFiles);

    // Shows `folder` ("" for the top level). A folder that does not exist shows the top level.
    void SetFolder(std::u16string_view folder);
    const std::u16string& Folder() const { return m_folder; }
    // The text of the selected entry, "" when none is selected.
    std::u16string SelectedText() const;
    bool SelectedIsFolder() const;
    // Selects the entry of that text; false when there is none.
    bool SelectEntry(std::u16string_view text);
    // Enters the selected folder; false when the selection is no folder.
    bool OpenSelected();
    void GoUp();

    void SetLookInText(std::u16string_view text);
    // Called after every change of the selection and of the folder.
    void SetSelectionChanged(std::function<void()> handler) {
        m_selectionChanged = std::move(handler);
    }
    // Called when a file entry is double-clicked.
    void SetFileActivated(std::function<void()> handler) { m_fileActivated = std::move(handler); }

    QListWidget* list() const { return m_list; }

  private:
    void Refill();
    void NotifySelection();

    ShowFiles m_showFiles;
    std::u16string m_folder;
    QLabel* m_lookIn;
    QLineEdit* m_folderField;
    QPushButton* m_upButton;
    QListWidget* m_list;
    std::function<void()> m_selectionChanged;
    std::function<void()> m_fileActivated;
};

// `folder` + "/" (unless it ends with one) + `name`.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

}  // namespace lumexo
