/*
 * Builds a modal file chooser from a folder view, a name field and two buttons, and turns the
 * typed name into one path. The name field is the single source of the result: selecting a file
 * only copies its name there, and both activating a file and pressing OK run OnFileNameOk, which
 * reads the field, stores the path and accepts. DoModal clears the path before it shows the
 * dialog, so after a cancel the path is empty.
 */
#include "options/options_file_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/shell_list.h"
#include "platform/system/file_operations.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

constexpr int kFileNameLabelId = 1090;
constexpr int kFileTypeLabelId = 1089;

// "Option File (*.xml)|*.xml|" shows its first part as the one file type.
std::u16string_view FilterCaption(std::u16string_view filter) {
    // Without a "|" find gives npos, and substr then returns the whole text as the caption.
    return filter.substr(0, filter.find(u'|'));
}

}  // namespace

// The widgets get the dialog as their parent, so Qt deletes them with it and the raw pointers need
// no cleanup.
OptionsFileDlgC::OptionsFileDlgC(QWidget* owner,
                                 std::u16string_view title,
                                 std::u16string_view okText,
                                 std::optional<std::u16string_view> initialFolder,
                                 std::u16string_view fileName,
                                 FileDialogType fileType)
    : QDialog(owner),
      m_shellList(new ShellListC(this, fileType.files)),
      m_fileName(new QLineEdit(ToQString(fileName), this)),
      m_ok(new QPushButton(ToQString(okText), this)) {
    setWindowTitle(ToQString(title));
    auto* nameLabel = new QLabel(ToQString(u"File &name:"), this);
    nameLabel->setBuddy(m_fileName);
    auto* typeLabel = new QLabel(ToQString(u"Files of &type:"), this);
    auto* type = new QComboBox(this);
    type->addItem(ToQString(FilterCaption(fileType.filter)));
    typeLabel->setBuddy(type);
    auto* cancel = new QPushButton(ToQString(u"Cancel"), this);
    SetWindowId(nameLabel, kFileNameLabelId);
    SetWindowId(m_fileName, kFileNameEditId);
    SetWindowId(typeLabel, kFileTypeLabelId);
    SetWindowId(type, kFileTypeComboId);
    SetWindowId(m_ok, 1);
    SetWindowId(cancel, 2);
    m_ok->setDefault(true);

    // Made without a parent: addLayout below hands it to the column layout, which belongs to the
    // dialog.
    auto* fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(m_fileName, 0, 1);
    fields->addWidget(typeLabel, 1, 0);
    fields->addWidget(type, 1, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_shellList, 1);
    column->addLayout(fields);
    column->addWidget(buttons);
    resize(460, 320);

    // Selecting a folder or clearing the selection leaves the field alone, so a proposed or typed
    // name survives while the user moves between folders.
    m_shellList->SetSelectionChanged([this] {
        if (!m_shellList->SelectedText().empty() && !m_shellList->SelectedIsFolder())
            m_fileName->setText(ToQString(m_shellList->SelectedText()));
    });
    m_shellList->SetFileActivated([this] { OnFileNameOk(); });
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnFileNameOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    std::u16string start = initialFolder ? std::u16string(*initialFolder) : std::u16string();
    if (start.empty() || !FileExists(start))
        start = FromQString(QDir::homePath());
    m_shellList->SetFolder(start);
}

// The chosen path is the current folder, "/" and the typed name, taken as typed; a name typed
// as a whole path (starting with "/") is the path itself.
void OptionsFileDlgC::OnFileNameOk() {
    const std::u16string name = FromQString(m_fileName->text());
    // An empty name keeps the dialog open, so an accepted dialog has a path.
    if (name.empty())
        return;
    // Stored before accept, which ends the modal run after which the caller reads the path.
    m_chosenPath = name.starts_with(u'/') ? name : JoinPath(m_shellList->Folder(), name);
    accept();
}

bool OptionsFileDlgC::DoModal() {
    m_chosenPath.clear();
    return RunModalDialog(*this) == QDialog::Accepted;
}

}  // namespace lumexo
