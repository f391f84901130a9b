#pragma once
// The Show Files dialog (dialog 154, "Show Files", or "Show Cookies" for cookies): the cache
// entries of the given days and kind by source URL, the selected file shown in an embedded
// browser, and buttons to delete the selected entries or all of them. Modal, on the
// user-interface thread.

#include <QDialog>
#include <set>
#include <string>

#include "pagetools/cache/cache_days.h"
#include "platform/browser/web_browser.h"
#include "platform/com/com_ptr.h"
#include "platform/ui/hwnd.h"

class QLabel;
class QPushButton;

namespace lumexo {

class ShowFilesEventsC;
class TabStopListC;

class DlgShowFilesC final : public QDialog {
  public:
    static constexpr int kDialogId = 154;
    static constexpr int kListLabelId = 1110;
    static constexpr int kListId = 1086;
    static constexpr int kBrowserId = 1087;
    static constexpr int kDeleteId = 1089;
    static constexpr int kDeleteAllId = 1088;
    static constexpr int kCloseId = 1;

    DlgShowFilesC(HWND parent, std::set<CacheDay> days, CacheKind kind);
    ~DlgShowFilesC() override;

    int DoModal();
    void OnInitDialog();
    void OnSelectionChange();
    void OnDelete();
    void OnDeleteAll();

    // Whether anything was deleted while the dialog was open.
    bool deleted() const { return m_deleted; }
    TabStopListC& urlList() { return *m_list; }
    // The embedded browser; null when the browser program offers no control.
    IWebBrowser2* browser() const { return m_browser.Get(); }

  private:
    void FillList();
    void UpdateButtons();
    std::u16string UrlOfLine(int line) const;

    std::set<CacheDay> m_days;
    CacheKind m_kind;
    std::set<std::u16string> m_urls;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<ShowFilesEventsC> m_events;
    TabStopListC* m_list = nullptr;
    QLabel* m_listLabel = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    bool m_deleted = false;
};

}  // namespace lumexo
