#include "options/shell_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/base/text.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

constexpr int kIsFolderRole = Qt::UserRole + 1;

bool Shows(ShowFiles showFiles, const std::string& name) {
    switch (showFiles) {
        case ShowFiles::kNo:
            return false;
        case ShowFiles::kXmlOnly:
            return name.ends_with(".xml");
        case ShowFiles::kTextOnly:
            return name.ends_with(".txt");
    }
    return false;
}

}  // namespace

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (path.empty() || path.back() != u'/')
        path += u'/';
    path += name;
    return path;
}

ShellListC::ShellListC(QWidget* parent, ShowFiles showFiles)
    : QWidget(parent),
      m_showFiles(showFiles),
      m_lookIn(new QLabel(ToQString(u"Look in:"), this)),
      m_folderField(new QLineEdit(this)),
      m_upButton(new QPushButton(ToQString(u"Up"), this)),
      m_list(new QListWidget(this)) {
    SetWindowId(m_lookIn, kLookInLabelId);
    SetWindowId(m_folderField, kLookInFolderId);
    SetWindowId(m_upButton, kUpButtonId);
    SetWindowId(m_list, kEntryListId);
    m_folderField->setReadOnly(true);
    m_upButton->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(m_lookIn);
    row->addWidget(m_folderField, 1);
    row->addWidget(m_upButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(m_list, 1);

    QObject::connect(m_upButton, &QPushButton::clicked, this, [this] { GoUp(); });
    QObject::connect(m_list, &QListWidget::itemSelectionChanged, this,
                     [this] { NotifySelection(); });
    QObject::connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item->data(kIsFolderRole).toBool())
            OpenSelected();
        else if (m_fileActivated)
            m_fileActivated();
    });
}

void ShellListC::SetFolder(std::u16string_view folder) {
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(Utf16ToUtf8(folder), error))
        folder = {};
    m_folder = folder;
    m_folderField->setText(ToQString(m_folder.empty() ? u"Computer" : m_folder));
    Refill();
}

void ShellListC::Refill() {
    m_list->clear();
    if (m_folder.empty()) {
        auto* root = new QListWidgetItem(ToQString(u"/"), m_list);
        root->setData(kIsFolderRole, true);
        NotifySelection();
        return;
    }
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(Utf16ToUtf8(m_folder), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back(name);
        else if (Shows(m_showFiles, name))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const auto& name : folders) {
        auto* item = new QListWidgetItem(ToQString(Utf8ToUtf16(name)), m_list);
        item->setData(kIsFolderRole, true);
    }
    for (const auto& name : files) {
        auto* item = new QListWidgetItem(ToQString(Utf8ToUtf16(name)), m_list);
        item->setData(kIsFolderRole, false);
    }
    NotifySelection();
}

std::u16string ShellListC::SelectedText() const {
    const auto selected = m_list->selectedItems();
    return selected.isEmpty() ? std::u16string() : FromQString(selected.front()->text());
}

bool ShellListC::SelectedIsFolder() const {
    const auto selected = m_list->selectedItems();
    return !selected.isEmpty() && selected.front()->data(kIsFolderRole).toBool();
}

bool ShellListC::SelectEntry(std::u16string_view text) {
    const auto found = m_list->findItems(ToQString(text), Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_list->setCurrentItem(found.front());
    found.front()->setSelected(true);
    return true;
}

bool ShellListC::OpenSelected() {
    if (!SelectedIsFolder())
        return false;
    const std::u16string text = SelectedText();
    SetFolder(m_folder.empty() ? text : JoinPath(m_folder, text));
    return true;
}

void ShellListC::GoUp() {
    if (m_folder.empty())
        return;
    if (m_folder == u"/") {
        SetFolder(u"");
        return;
    }
    std::u16string parent = m_folder;
    while (parent.size() > 1 && parent.back() == u'/')
        parent.pop_back();
    const size_t cut = parent.rfind(u'/');
    parent = cut == 0 || cut == std::u16string::npos ? u"/" : parent.substr(0, cut);
    SetFolder(parent);
}

void ShellListC::SetLookInText(std::u16string_view text) {
    m_lookIn->setText(ToQString(text));
}

void ShellListC::NotifySelection() {
    if (m_selectionChanged)
        m_selectionChanged();
}

}  // namespace lumexo
