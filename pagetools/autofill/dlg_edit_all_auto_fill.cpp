#include "pagetools/autofill/dlg_edit_all_auto_fill.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "pagetools/autofill/auto_fill_store.h"
#include "pagetools/autofill/dlg_edit_auto_fill.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/modal.h"

namespace lumexo {
namespace {

constexpr int kDialogWidth = 217;
constexpr int kDialogHeight = 130;
const QRect kListRect(7, 7, 203, 97);
const QRect kEditRect(7, 109, 50, 14);
const QRect kDeleteRect(61, 109, 50, 14);
const QRect kCloseRect(160, 109, 50, 14);
constexpr int kNameColumnWidth = 120;
constexpr int kValueColumnWidth = 180;

QPushButton* PlaceButton(QDialog& dialog,
                         int id,
                         const char16_t* text,
                         const QRect& rect,
                         const DialogBaseUnits& units) {
    auto* button = PlaceControl<QPushButton>(dialog, id, rect, units);
    button->setText(ToQString(text));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DlgEditAllAutoFillC::DlgEditAllAutoFillC(HKEY root, std::u16string_view productKey, HWND parent)
    : QDialog(WidgetFromHandle(parent)), m_root(root), m_productKey(productKey) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, kEditAutoFillCaption, kDialogWidth, kDialogHeight);
    m_list = PlaceControl<QTreeWidget>(*this, kListId, kListRect, units);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_edit = PlaceButton(*this, kEditId, u"&Edit...", kEditRect, units);
    m_delete = PlaceButton(*this, kDeleteId, u"&Delete", kDeleteRect, units);
    QPushButton* close = PlaceButton(*this, kCloseId, u"Close", kCloseRect, units);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

int DlgEditAllAutoFillC::DoModal() {
    OnInitDialog();
    return RunModalDialog(*this);
}

void DlgEditAllAutoFillC::OnInitDialog() {
    m_list->clear();
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Form Name"), QStringLiteral("Value")});
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, kNameColumnWidth);
    m_list->setColumnWidth(1, kValueColumnWidth);
    for (const AutoFillEntry& entry : ListAutoFill(m_root, m_productKey)) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, ToQString(entry.name));
        row->setText(1, ToQString(entry.text));
    }
    UpdateButtons();
}

void DlgEditAllAutoFillC::UpdateButtons() {
    const qsizetype selected = m_list->selectedItems().size();
    m_delete->setEnabled(selected >= 1);
    m_edit->setEnabled(selected == 1);
}

void DlgEditAllAutoFillC::OnEdit() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() != 1)
        return;
    QTreeWidgetItem* row = selected.front();
    const std::u16string name = FromQString(row->text(0));
    // The text stored now, not the row's: another editor may have changed it since.
    DlgEditAutoFillC editor(m_root, m_productKey, HandleFromWidget(this), name,
                            ReadAutoFill(m_root, m_productKey, name));
    if (editor.DoModal() == QDialog::Accepted)
        row->setText(1, ToQString(ReadAutoFill(m_root, m_productKey, name)));
}

void DlgEditAllAutoFillC::OnDelete() {
    std::vector<int> indices;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            indices.push_back(i);
    }
    if (indices.empty())
        return;
    for (int index : indices) {
        const std::u16string name = FromQString(m_list->topLevelItem(index)->text(0));
        if (!DeleteAutoFill(m_root, m_productKey, name))
            return;  // the key cannot be written: the list stays as it was
    }
    // From the last index to the first, so the indices still to go keep their rows.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        delete m_list->takeTopLevelItem(*it);
    m_list->setFocus(Qt::OtherFocusReason);
    // The last row removed is the first selected one; the row now in its place takes the
    // selection, so the user can go on deleting downwards.
    if (QTreeWidgetItem* next = m_list->topLevelItem(indices.front())) {
        m_list->setCurrentItem(next);
        next->setSelected(true);
    }
    UpdateButtons();
}

}  // namespace lumexo
