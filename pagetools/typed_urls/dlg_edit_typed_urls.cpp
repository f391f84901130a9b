#include "pagetools/typed_urls/dlg_edit_typed_urls.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "pagetools/typed_urls/typed_url_list.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

// The dialog template, in dialog units.
constexpr int kDialogWidth = 261;
constexpr int kDialogHeight = 212;
const QRect kLabelRect(7, 7, 120, 8);
const QRect kListRect(7, 18, 190, 164);
const QRect kEditRect(7, 188, 190, 14);
constexpr int kButtonLeft = 204;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

QPushButton* MakeButton(QDialog* dialog,
                        int id,
                        const char16_t* text,
                        int top,
                        const DialogBaseUnits& units) {
    auto* button = new QPushButton(ToQString(text), dialog);
    SetWindowId(button, id);
    button->setGeometry(
        DialogRectToPixels(QRect(kButtonLeft, top, kButtonWidth, kButtonHeight), units));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DlgEditTypedUrlsC::DlgEditTypedUrlsC(HWND parent) : QDialog(WidgetFromHandle(parent)) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, u"Edit Typed URLs", kDialogWidth, kDialogHeight);

    auto* label = new QLabel(ToQString(u"Typed URL's:"), this);
    label->setGeometry(DialogRectToPixels(kLabelRect, units));
    m_list = new QListWidget(this);
    SetWindowId(m_list, kListId);
    m_list->setGeometry(DialogRectToPixels(kListRect, units));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_edit = new QLineEdit(this);
    SetWindowId(m_edit, kEditId);
    m_edit->setGeometry(DialogRectToPixels(kEditRect, units));
    m_edit->installEventFilter(this);

    m_add = MakeButton(this, kAddId, u"&Add", 18, units);
    m_delete = MakeButton(this, kDeleteId, u"&Delete", 36, units);
    m_deleteAll = MakeButton(this, kDeleteAllId, u"Delete A&ll", 54, units);
    m_moveUp = MakeButton(this, kMoveUpId, u"Move &Up", 80, units);
    m_moveDown = MakeButton(this, kMoveDownId, u"Move Dow&n", 98, units);
    QPushButton* ok = MakeButton(this, kOkId, u"OK", 170, units);
    ok->setDefault(true);
    QPushButton* cancel = MakeButton(this, kCancelId, u"Cancel", 188, units);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(m_moveUp, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the edit box goes on to the dialog, which presses the default button; the mark
    // tells OK that the key came from the edit box, whatever the window system says of focus.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        m_returnInEdit = true;
        QTimer::singleShot(0, this, [this] { m_returnInEdit = false; });
    });
}

DlgEditTypedUrlsC::~DlgEditTypedUrlsC() = default;

int DlgEditTypedUrlsC::DoModal() {
    OnInitDialog();
    return RunModalDialog(*this);
}

std::vector<std::u16string> DlgEditTypedUrlsC::Entries() const {
    std::vector<std::u16string> entries;
    for (int i = 0; i < m_list->count(); ++i)
        entries.push_back(FromQString(m_list->item(i)->text()));
    return entries;
}

void DlgEditTypedUrlsC::OnInitDialog() {
    m_list->clear();
    for (const std::u16string& url : ReadTypedUrls())
        m_list->addItem(ToQString(url));
    UpdateControls();
}

void DlgEditTypedUrlsC::UpdateControls() {
    const int count = m_list->count();
    const int selected = m_list->currentRow();
    m_edit->setEnabled(selected >= 0);
    m_edit->setText(selected >= 0 ? m_list->item(selected)->text() : QString());
    m_add->setEnabled(count < kMaxEditedTypedUrls);
    m_delete->setEnabled(selected >= 0);
    m_deleteAll->setEnabled(count > 0);
    m_moveUp->setEnabled(selected > 0);
    m_moveDown->setEnabled(selected >= 0 && selected < count - 1);
}

void DlgEditTypedUrlsC::CommitEditText() {
    const int selected = m_list->currentRow();
    if (selected >= 0 && !m_edit->text().isEmpty())
        m_list->item(selected)->setText(m_edit->text());
    UpdateControls();
}

bool DlgEditTypedUrlsC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        CommitEditText();
    return QDialog::eventFilter(watched, event);
}

void DlgEditTypedUrlsC::OnAdd() {
    m_list->addItem(QString());
    m_list->setCurrentRow(m_list->count() - 1);
    UpdateControls();
    m_edit->setFocus();
}

void DlgEditTypedUrlsC::OnDelete() {
    const int selected = m_list->currentRow();
    if (selected < 0)
        return;
    delete m_list->takeItem(selected);
    const int count = m_list->count();
    if (count > 0)
        m_list->setCurrentRow(std::min(selected, count - 1));
    UpdateControls();
}

void DlgEditTypedUrlsC::OnDeleteAll() {
    m_list->clear();
    UpdateControls();
}

void DlgEditTypedUrlsC::OnMove(int step) {
    const int selected = m_list->currentRow();
    const int target = selected + step;
    if (selected < 0 || target < 0 || target >= m_list->count())
        return;
    QListWidgetItem* item = m_list->takeItem(selected);
    m_list->insertItem(target, item);
    m_list->setCurrentRow(target);
    UpdateControls();
}

void DlgEditTypedUrlsC::accept() {
    // Return while typing commits the text and keeps the dialog open; the next one writes.
    if (std::exchange(m_returnInEdit, false) || m_edit->hasFocus()) {
        CommitEditText();
        m_list->setFocus();
        UpdateControls();
        return;
    }
    // Failed single writes are not reported: the user sees the list as the registry took it
    // the next time the editor opens.
    (void)WriteTypedUrls(Entries());
    QDialog::accept();
}

}  // namespace lumexo
