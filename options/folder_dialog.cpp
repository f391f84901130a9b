#include "options/folder_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/shell_list.h"
#include "platform/base/text.h"
#include "platform/system/file_operations.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {

FolderDialogC::FolderDialogC(QWidget* owner, std::u16string_view initialFolder)
    : QDialog(owner),
      m_shellList(new ShellListC(this, ShowFiles::kNo)),
      m_select(new QPushButton(ToQString(u"Select"), this)) {
    setWindowTitle(ToQString(kFolderDialogTitle));
    auto* cancel = new QPushButton(ToQString(u"Cancel"), this);
    SetWindowId(m_select, 1);
    SetWindowId(cancel, 2);
    m_select->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_select, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_shellList, 1);
    column->addWidget(buttons);
    resize(420, 300);

    m_shellList->SetSelectionChanged([this] { OnFileNameChange(); });
    QObject::connect(m_select, &QPushButton::clicked, this, [this] { OnSelect(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    std::u16string start(initialFolder);
    if (start.empty() || !FileExists(start))
        start = FromQString(QDir::homePath());
    m_shellList->SetFolder(start);
    OnFileNameChange();
}

// Select is enabled only for a selected entry that exists on disk.
void FolderDialogC::OnFileNameChange() {
    const std::u16string item = m_shellList->SelectedText();
    m_chosenPath.clear();
    if (!item.empty()) {
        const std::u16string& folder = m_shellList->Folder();
        // At the top level an entry is a root of its own (the POSIX root "/").
        const std::u16string path = folder.empty() ? item : JoinPath(folder, item);
        if (FileExists(path))
            m_chosenPath = path;
    }
    m_select->setEnabled(!m_chosenPath.empty());
}

void FolderDialogC::OnSelect() {
    OnFileNameChange();
    if (m_chosenPath.empty())
        return;
    m_result = m_chosenPath;
    accept();
}

std::u16string FolderDialogC::Choose() {
    m_result.clear();
    if (RunModalDialog(*this) != QDialog::Accepted)
        return {};
    return m_result;
}

std::u16string ChooseFolder(HWND owner, std::u16string_view initialFolder) {
    FolderDialogC dialog(WidgetFromHandle(owner), initialFolder);
    return dialog.Choose();
}

}  // namespace lumexo
