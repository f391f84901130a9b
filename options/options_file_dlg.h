#pragma once
// The file dialog of the options file flows: a modal dialog with a caller's title and OK text
// over the folder view (folders and "*.xml" files), the file-name field (id 1152), the file
// type "Option File (*.xml)" (id 1136), OK (id 1) and Cancel (id 2). Other file flows (the proxy
// list's text files) give their own file type and the files the view shows. Confirming a name makes
// the chosen path the current folder, "/" and the typed name (or the name itself when it is a
// whole path), accepted unchanged (no extension added, no question asked: the flows do that).

#include <optional>
#include <string>
#include <string_view>

#include <QDialog>

#include "options/shell_list.h"
#include "platform/ui/hwnd.h"

class QLineEdit;
class QPushButton;

namespace lumexo {

inline constexpr int kFileNameEditId = 1152;
inline constexpr int kFileTypeComboId = 1136;
inline constexpr std::u16string_view kOptionsFileName = u"Options.xml";
inline constexpr std::u16string_view kOptionsFileExtension = u"xml";
inline constexpr std::u16string_view kOptionsFileFilter = u"Option File (*.xml)|*.xml|";

// The file type of a dialog: its filter text ("caption|pattern|") and the files shown.
struct FileDialogType {
    std::u16string_view filter = kOptionsFileFilter;
    ShowFiles files = ShowFiles::kXmlOnly;
};

class OptionsFileDlgC final : public QDialog {
  public:
    // Starts in `initialFolder`, or in the user's home folder when none (or none that exists)
    // is given; the file-name field holds `fileName`.
    OptionsFileDlgC(QWidget* owner,
                    std::u16string_view title,
                    std::u16string_view okText,
                    std::optional<std::u16string_view> initialFolder,
                    std::u16string_view fileName,
                    FileDialogType type = {});

    // Runs modally: true when a name was confirmed, false when cancelled.
    bool DoModal();
    const std::u16string& chosenPath() const { return m_chosenPath; }
    ShellListC* shellList() const { return m_shellList; }

  private:
    void OnFileNameOk();

    ShellListC* m_shellList;
    QLineEdit* m_fileName;
    QPushButton* m_ok;
    std::u16string m_chosenPath;
};

}  // namespace lumexo
