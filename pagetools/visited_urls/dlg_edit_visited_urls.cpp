#include "pagetools/visited_urls/dlg_edit_visited_urls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "platform/base/date_time.h"
#include "platform/base/trace_log.h"
#include "platform/com/variant.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo {
namespace {

// The dialog template, in dialog units.
constexpr int kDialogWidth = 429;
constexpr int kDialogHeight = 169;
const QRect kListRect(7, 7, 415, 134);
constexpr int kButtonTop = 148;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kDateColumnWidth = 130;
constexpr int kAddressColumnWidth = 385;
constexpr int kEntryRole = Qt::UserRole + 1;

QPushButton* MakeButton(QDialog* dialog,
                        int id,
                        const char16_t* text,
                        int left,
                        const DialogBaseUnits& units) {
    auto* button = new QPushButton(ToQString(text), dialog);
    SetWindowId(button, id);
    button->setGeometry(
        DialogRectToPixels(QRect(left, kButtonTop, kButtonWidth, kButtonHeight), units));
    button->setAutoDefault(false);
    return button;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive);
}

// The dialog this thread shows, if any.
thread_local DlgEditVisitedUrlsC* t_shownDialog = nullptr;

// Catches the owner window's close while the dialog runs: the dialog closes first, and the
// owner is asked again once the dialog's loop has ended.
class OwnerCloseFilter final : public QObject {
  public:
    explicit OwnerCloseFilter(DlgEditVisitedUrlsC& dialog) : m_dialog(dialog) {}
    bool ownerClosing() const { return m_ownerClosing; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close || !m_dialog.IsOpen())
            return false;
        event->ignore();
        m_ownerClosing = true;
        m_dialog.close();
        return true;
    }

  private:
    DlgEditVisitedUrlsC& m_dialog;
    bool m_ownerClosing = false;
};

}  // namespace

std::u16string VisitDateText(std::uint64_t fileTime) {
    if (fileTime == 0)
        return {};
    std::uint64_t local = 0;
    SYSTEMTIME parts;
    if (!FileTimeToLocalFileTime(fileTime, &local) || !FileTimeToSystemTime(local, &parts))
        return {};
    return GetDateFormat(0, parts, u"MMM dd yyyy") + u", " +
           GetTimeFormat(0, TIME_NOSECONDS, parts);
}

void ShowVisitedUrls(HWND owner, IWebBrowser2* browser) {
    if (t_shownDialog) {
        t_shownDialog->activateWindow();
        t_shownDialog->setFocus();
        return;
    }
    DlgEditVisitedUrlsC dialog(owner, browser);
    t_shownDialog = &dialog;
    QWidget* ownerWidget = WidgetFromHandle(owner);
    OwnerCloseFilter filter(dialog);
    if (ownerWidget)
        ownerWidget->installEventFilter(&filter);
    dialog.OnInitDialog();
    dialog.show();
    // Prepared automation steps reach this loop as they reach a modal one.
    modal::ScheduleActionFor(&dialog);
    NestedLoop loop;
    QObject::connect(&dialog, &QDialog::finished, [&loop] { loop.Quit(); });
    // The dialog lives as long as the user keeps it open; each turn waits at most an hour.
    // A turn that times out only starts the next one.
    while (dialog.IsOpen())
        (void)loop.Run(std::chrono::hours(1));
    if (ownerWidget)
        ownerWidget->removeEventFilter(&filter);
    t_shownDialog = nullptr;
    dialog.hide();
    if (filter.ownerClosing() && !PostMessage(owner, WM_CLOSE, 0, 0))
        Trace(u"visited URLs: the closing owner window cannot be asked to close again");
}

DlgEditVisitedUrlsC::DlgEditVisitedUrlsC(HWND owner,
                                         IWebBrowser2* browser,
                                         std::unique_ptr<VisitedUrlList> list)
    : QDialog(WidgetFromHandle(owner)),
      m_browser(browser),
      m_list(list ? std::move(list) : std::make_unique<VisitedUrlList>()) {
    setModal(false);
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, u"Edit Visited URLs", kDialogWidth, kDialogHeight);

    m_listView = new QTreeWidget(this);
    SetWindowId(m_listView, kListId);
    m_listView->setGeometry(DialogRectToPixels(kListRect, units));
    m_listView->setRootIsDecorated(false);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setHeaderLabels({ToQString(u"Date"), ToQString(u"Address")});
    m_listView->header()->setSectionsClickable(true);
    m_listView->header()->setSortIndicatorShown(false);

    m_delete = MakeButton(this, kDeleteId, u"&Delete", 7, units);
    m_deleteAll = MakeButton(this, kDeleteAllId, u"Delete A&ll", 61, units);
    m_go = MakeButton(this, kGoId, u"&Go", 115, units);
    QPushButton* close = MakeButton(this, kCloseId, u"Close", 372, units);
    close->setDefault(true);

    connect(m_listView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    connect(m_listView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(m_go, &QPushButton::clicked, this, [this] { OnGo(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

DlgEditVisitedUrlsC::~DlgEditVisitedUrlsC() = default;

void DlgEditVisitedUrlsC::OnInitDialog() {
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    m_listView->setColumnWidth(0, kDateColumnWidth);
    m_listView->setColumnWidth(1, kAddressColumnWidth);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->LoadHistory();
    QApplication::restoreOverrideCursor();
    FillRows();
    OnColumnClick(0);
    UpdateButtons();
}

void DlgEditVisitedUrlsC::FillRows() {
    m_listView->setUpdatesEnabled(false);
    for (const auto& entry : m_list->Entries()) {
        if (entry->url.empty() || entry->isMerged || entry->deleted)
            continue;
        auto* row = new QTreeWidgetItem(m_listView);
        row->setText(0, ToQString(VisitDateText(entry->time)));
        row->setText(1, ToQString(entry->url));
        row->setData(0, kEntryRole, QVariant::fromValue(static_cast<void*>(entry.get())));
    }
    m_listView->setUpdatesEnabled(true);
}

VisitedUrlNodeC* DlgEditVisitedUrlsC::EntryOfRow(int row) const {
    QTreeWidgetItem* item = m_listView->topLevelItem(row);
    return item ? static_cast<VisitedUrlNodeC*>(item->data(0, kEntryRole).value<void*>()) : nullptr;
}

void DlgEditVisitedUrlsC::OnColumnClick(int column) {
    if (m_sortColumn == column) {
        m_sortInverted = !m_sortInverted;
    } else {
        m_sortInverted = false;
    }
    m_sortColumn = column;
    SortRows();
    // The header shows one column's arrow, so the previous column's goes.
    m_listView->header()->setSortIndicatorShown(true);
    m_listView->header()->setSortIndicator(
        column, m_sortInverted ? Qt::DescendingOrder : Qt::AscendingOrder);
}

DlgEditVisitedUrlsC::SortArrow DlgEditVisitedUrlsC::sortArrow(int column) const {
    if (m_sortColumn != column)
        return SortArrow::kNone;
    return m_sortInverted ? SortArrow::kDown : SortArrow::kUp;
}

void DlgEditVisitedUrlsC::SortRows() {
    std::vector<QTreeWidgetItem*> rows;
    while (m_listView->topLevelItemCount() > 0)
        rows.push_back(m_listView->takeTopLevelItem(0));
    auto entryOf = [](QTreeWidgetItem* row) {
        return static_cast<VisitedUrlNodeC*>(row->data(0, kEntryRole).value<void*>());
    };
    const int column = m_sortColumn.value_or(0);
    const bool inverted = m_sortInverted;
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const VisitedUrlNodeC* x = entryOf(a);
        const VisitedUrlNodeC* y = entryOf(b);
        if (column == 0) {
            // Newest first while not inverted.
            const int order = CompareFileTime(x->time, y->time);
            return inverted ? order < 0 : order > 0;
        }
        const int order = CompareNoCase(x->url, y->url);
        return inverted ? order > 0 : order < 0;
    });
    for (QTreeWidgetItem* row : rows)
        m_listView->addTopLevelItem(row);
}

void DlgEditVisitedUrlsC::UpdateButtons() {
    const int selected = static_cast<int>(m_listView->selectedItems().size());
    m_delete->setEnabled(selected > 0);
    m_deleteAll->setEnabled(m_listView->topLevelItemCount() > 0);
    m_go->setEnabled(HoldsBrowser() && selected == 1);
}

void DlgEditVisitedUrlsC::OnDelete() {
    std::vector<int> indices;
    for (QTreeWidgetItem* row : m_listView->selectedItems())
        indices.push_back(m_listView->indexOfTopLevelItem(row));
    if (indices.empty())
        return;
    std::sort(indices.begin(), indices.end());
    for (int index : indices) {
        if (VisitedUrlNodeC* entry = EntryOfRow(index))
            entry->DeleteEntry();
    }
    for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        delete m_listView->takeTopLevelItem(*index);
    m_listView->setFocus();
    // The row that moved into the place of the first deleted one (the last one taken away).
    const int lastRemoved = indices.front();
    m_listView->clearSelection();
    if (QTreeWidgetItem* next = m_listView->topLevelItem(lastRemoved)) {
        next->setSelected(true);
        m_listView->setCurrentItem(next);
    }
    UpdateButtons();
}

void DlgEditVisitedUrlsC::OnDeleteAll() {
    for (int row = 0; row < m_listView->topLevelItemCount(); ++row) {
        if (VisitedUrlNodeC* entry = EntryOfRow(row))
            entry->DeleteEntry();
    }
    m_listView->clear();
    UpdateButtons();
}

void DlgEditVisitedUrlsC::OnGo() {
    const QList<QTreeWidgetItem*> selected = m_listView->selectedItems();
    if (selected.size() != 1 || !HoldsBrowser())
        return;
    const VisitedUrlNodeC* entry = EntryOfRow(m_listView->indexOfTopLevelItem(selected.front()));
    if (!entry)
        return;
    const VARIANT url = VARIANT::String(entry->url);
    const VARIANT empty;
    // A refused navigation leaves the browser where it was; the dialog stays open either way.
    (void)m_browser->Navigate2(&url, &empty, &empty, &empty, &empty);
}

void DlgEditVisitedUrlsC::DropBrowser() {
    m_browser = ComPtr<IWebBrowser2>();
    m_closed = true;
}

void DlgEditVisitedUrlsC::done(int result) {
    DropBrowser();
    QDialog::done(result);
}

void DlgEditVisitedUrlsC::closeEvent(QCloseEvent* event) {
    DropBrowser();
    QDialog::closeEvent(event);
}

void DlgEditVisitedUrlsC::keyPressEvent(QKeyEvent* event) {
    // A character typed outside the controls closes the dialog, as its default processing did.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
        event->modifiers() == Qt::NoModifier) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace lumexo
