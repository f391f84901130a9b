#include "pagetools/cache/dlg_show_files.h"

#include <QLabel>
#include <QPushButton>

#include "pagetools/cache/show_files_events.h"
#include "pagetools/cache/tab_stop_list.h"
#include "platform/inet/cache_functions.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/modal.h"
#include "platform/ui/web_browser_control.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

// The dialog template, in dialog units.
constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 200;
const QRect kListLabelRect(7, 7, 100, 8);
const QRect kListRect(7, 18, 160, 155);
const QRect kContentLabelRect(174, 7, 100, 8);
const QRect kBrowserRect(174, 18, 219, 155);
constexpr int kButtonTop = 180;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kUrlTabStop = 90;
constexpr DWORD kFirstEntryBufferSize = 8192;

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

// The local file of the cache entry of `url`; empty when it has none or is gone.
std::u16string LocalFileOf(const std::u16string& url) {
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = kFirstEntryBufferSize;
    if (!GetUrlCacheEntryInfo(url, &entry, &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        size *= 2;
        if (!GetUrlCacheEntryInfo(url, &entry, &size))
            return {};
    }
    return entry.lpszLocalFileName;
}

// The browser program's control, when it offers one.
ComPtr<IWebBrowser2> CreateBrowserControl(QWidget* parent, const QRect& rect) {
    HMODULE module = LoadLibrary(kShdocvwModuleName);
    if (!module)
        return {};
    auto create =
        GetProcAddressAs<CreateWebBrowserControlFunction>(module, kCreateWebBrowserControlExport);
    HWND control = nullptr;
    IWebBrowser2* browser = nullptr;
    ComPtr<IWebBrowser2> result;
    if (create && SUCCEEDED(create(HandleFromWidget(parent), DlgShowFilesC::kBrowserId, &control,
                                   &browser))) {
        if (QWidget* widget = WidgetFromHandle(control))
            widget->setGeometry(rect);
        result = ComPtr<IWebBrowser2>::Adopt(browser);
    }
    // The control's code stays loaded with the browser program; this reference is not needed.
    (void)FreeLibrary(module);
    return result;
}

}  // namespace

DlgShowFilesC::DlgShowFilesC(HWND parent, std::set<CacheDay> days, CacheKind kind)
    : QDialog(WidgetFromHandle(parent)), m_days(std::move(days)), m_kind(kind) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, u"Show Files", kDialogWidth, kDialogHeight);

    m_listLabel = new QLabel(ToQString(u"Files:"), this);
    SetWindowId(m_listLabel, kListLabelId);
    m_listLabel->setGeometry(DialogRectToPixels(kListLabelRect, units));
    m_list = new TabStopListC(this, units);
    SetWindowId(m_list, kListId);
    m_list->setGeometry(DialogRectToPixels(kListRect, units));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* contentLabel = new QLabel(ToQString(u"Content:"), this);
    contentLabel->setGeometry(DialogRectToPixels(kContentLabelRect, units));
    m_browser = CreateBrowserControl(this, DialogRectToPixels(kBrowserRect, units));

    m_delete = MakeButton(this, kDeleteId, u"&Delete", 7, units);
    m_deleteAll = MakeButton(this, kDeleteAllId, u"Delete &All", 61, units);
    QPushButton* close = MakeButton(this, kCloseId, u"Close", 343, units);
    close->setDefault(true);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

DlgShowFilesC::~DlgShowFilesC() {
    if (m_events)
        m_events->Unadvise();
}

int DlgShowFilesC::DoModal() {
    OnInitDialog();
    return RunModalDialog(*this);
}

void DlgShowFilesC::OnInitDialog() {
    m_list->SetTabStops({kUrlTabStop});
    if (m_kind == CacheKind::kCookies) {
        setWindowTitle(ToQString(u"Show Cookies"));
        m_listLabel->setText(ToQString(u"Cookies:"));
    }
    if (m_browser) {
        m_events = ComPtr<ShowFilesEventsC>(new ShowFilesEventsC(m_browser.Get()));
        if (auto container = m_browser.As<IConnectionPointContainer>())
            (void)m_events->Advise(container.Get());
    }
    FillList();
    UpdateButtons();
}

void DlgShowFilesC::FillList() {
    m_urls = CacheUrlsOf(m_days, m_kind);
    m_list->clear();
    for (const std::u16string& url : m_urls) {
        auto* item = new QListWidgetItem(ToQString(url), m_list);
        item->setData(TabStopListC::kItemDataRole, ToQString(url));
    }
}

std::u16string DlgShowFilesC::UrlOfLine(int line) const {
    QListWidgetItem* item = m_list->item(line);
    return item ? FromQString(item->data(TabStopListC::kItemDataRole).toString())
                : std::u16string();
}

void DlgShowFilesC::UpdateButtons() {
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
    m_deleteAll->setEnabled(m_list->count() > 0);
}

void DlgShowFilesC::OnSelectionChange() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (m_events) {
        if (selected.size() == 1) {
            const std::u16string file = LocalFileOf(UrlOfLine(m_list->row(selected.front())));
            // An entry without a local file leaves the control showing what it showed.
            if (!file.empty())
                m_events->NavigateTo(u"file://" + file);
        } else {
            m_events->NavigateTo(u"about:blank");
        }
    }
    UpdateButtons();
}

void DlgShowFilesC::OnDelete() {
    std::vector<int> lines;
    for (QListWidgetItem* item : m_list->selectedItems())
        lines.push_back(m_list->row(item));
    if (lines.empty())
        return;
    std::sort(lines.begin(), lines.end());
    for (int line : lines) {
        // An entry in use or already gone is skipped.
        (void)DeleteUrlCacheEntry(UrlOfLine(line));
    }
    m_list->blockSignals(true);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        delete m_list->takeItem(*line);
    // The line now at the place of the last one removed (the first in list order).
    if (QListWidgetItem* next = m_list->item(lines.front()))
        next->setSelected(true);
    m_list->blockSignals(false);
    m_deleted = true;
    UpdateButtons();
    OnSelectionChange();
}

void DlgShowFilesC::OnDeleteAll() {
    for (int line = 0; line < m_list->count(); ++line)
        (void)DeleteUrlCacheEntry(UrlOfLine(line));
    m_list->blockSignals(true);
    m_list->clear();
    m_list->blockSignals(false);
    m_deleted = true;
    UpdateButtons();
}

}  // namespace lumexo
