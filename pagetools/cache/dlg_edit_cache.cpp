#include "pagetools/cache/dlg_edit_cache.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "pagetools/cache/dlg_show_files.h"
#include "pagetools/cache/tab_stop_list.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

// The dialog template, in dialog units.
constexpr int kDialogWidth = 310;
constexpr int kDialogHeight = 160;
const QRect kLabelRect(7, 7, 100, 8);
const QRect kListRect(7, 18, 232, 135);
constexpr int kButtonLeft = 246;
constexpr int kButtonWidth = 57;
constexpr int kButtonHeight = 14;
const std::vector<int> kDayTabStops = {20, 85, 175};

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

// The wait cursor for as long as it lives.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

DlgEditCacheC::DlgEditCacheC(HWND parent) : QDialog(WidgetFromHandle(parent)) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, u"Edit Cache", kDialogWidth, kDialogHeight);

    auto* label = new QLabel(ToQString(u"Content:"), this);
    label->setGeometry(DialogRectToPixels(kLabelRect, units));
    m_list = new TabStopListC(this, units);
    SetWindowId(m_list, kListId);
    m_list->setGeometry(DialogRectToPixels(kListRect, units));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_deleteFiles = MakeButton(this, kDeleteFilesId, u"&Delete Files", 18, units);
    m_deleteCookies = MakeButton(this, kDeleteCookiesId, u"D&elete Cookies", 36, units);
    m_showFiles = MakeButton(this, kShowFilesId, u"Show &Files", 54, units);
    m_showCookies = MakeButton(this, kShowCookiesId, u"Show &Cookies", 72, units);
    QPushButton* close = MakeButton(this, kCloseId, u"Close", 139, units);
    close->setDefault(true);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_deleteFiles, &QPushButton::clicked, this, [this] { OnDelete(CacheKind::kFiles); });
    connect(m_deleteCookies, &QPushButton::clicked, this,
            [this] { OnDelete(CacheKind::kCookies); });
    connect(m_showFiles, &QPushButton::clicked, this, [this] { OnShow(CacheKind::kFiles); });
    connect(m_showCookies, &QPushButton::clicked, this, [this] { OnShow(CacheKind::kCookies); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

DlgEditCacheC::~DlgEditCacheC() = default;

int DlgEditCacheC::DoModal() {
    OnInitDialog();
    return RunModalDialog(*this);
}

void DlgEditCacheC::OnInitDialog() {
    m_list->SetTabStops(kDayTabStops);
    FillList();
    UpdateButtons();
}

void DlgEditCacheC::FillList() {
    DaySummary summary;
    {
        WaitCursor wait;
        summary = SummariseCache();
    }
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_lineDays.clear();
    for (const auto& [day, counts] : summary) {
        m_list->addItem(ToQString(DayLineText(day, counts)));
        m_lineDays.push_back(day);
    }
    m_list->setUpdatesEnabled(true);
}

std::set<CacheDay> DlgEditCacheC::SelectedDays() const {
    std::set<CacheDay> days;
    for (int line = 0; line < m_list->count(); ++line) {
        if (m_list->item(line)->isSelected())
            days.insert(m_lineDays[static_cast<std::size_t>(line)]);
    }
    return days;
}

int DlgEditCacheC::topIndex() const {
    const QModelIndex top = m_list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void DlgEditCacheC::RefillAndRestore(const std::set<CacheDay>& selectedBefore) {
    FillList();
    const RestoredSelection restored = RestoreSelection(m_lineDays, selectedBefore);
    m_list->clearSelection();
    for (int line : restored.selected)
        m_list->item(line)->setSelected(true);
    if (restored.remembered >= 0) {
        m_list->setCurrentRow(restored.remembered, QItemSelectionModel::NoUpdate);
        m_list->scrollToItem(m_list->item(restored.topIndex), QAbstractItemView::PositionAtTop);
    }
}

void DlgEditCacheC::UpdateButtons() {
    const bool anySelected = !m_list->selectedItems().isEmpty();
    for (QPushButton* button : {m_deleteFiles, m_deleteCookies, m_showFiles, m_showCookies})
        button->setEnabled(anySelected);
}

void DlgEditCacheC::OnDelete(CacheKind kind) {
    const std::set<CacheDay> days = SelectedDays();
    if (days.empty())
        return;
    {
        WaitCursor wait;
        DeleteCacheEntries(days, kind);
    }
    RefillAndRestore(days);
    UpdateButtons();
}

void DlgEditCacheC::OnShow(CacheKind kind) {
    const std::set<CacheDay> days = SelectedDays();
    if (days.empty())
        return;
    DlgShowFilesC showFiles(HandleFromWidget(this), days, kind);
    showFiles.DoModal();
    if (showFiles.deleted())
        RefillAndRestore(days);
    UpdateButtons();
}

}  // namespace lumexo
