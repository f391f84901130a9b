#pragma once
// The visited-URL editor (dialog 152, "Edit Visited URLs"): the history's top-level addresses,
// one row per run of visits, with the date of the run's newest visit; rows can be sorted by
// either column, deleted one by one or all at once, and the browser sent to a row's address.
//
// The dialog is modeless: ShowVisitedUrls runs its own loop, so the browser stays usable while
// it is open, and does not return before the dialog closes. At most one such dialog exists per
// thread. User-interface thread only.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pagetools/visited_urls/visited_url_list.h"
#include "platform/browser/web_browser.h"
#include "platform/com/com_ptr.h"
#include "platform/ui/hwnd.h"

class QPushButton;
class QTreeWidget;

namespace lumexo {

// Shows the editor over `owner` for `browser` (may be null: Go then stays disabled) and runs
// its loop until it closes. When this thread already shows one, that one gets the focus.
// Closing `owner` meanwhile closes the dialog first and then `owner`.
void ShowVisitedUrls(HWND owner, IWebBrowser2* browser);

// The visited-URL date text: "MMM dd yyyy, " and the local time of day without seconds; empty
// for a zero time.
std::u16string VisitDateText(std::uint64_t fileTime);

class DlgEditVisitedUrlsC final : public QDialog {
  public:
    static constexpr int kDialogId = 152;
    static constexpr int kListId = 1113;
    static constexpr int kDeleteId = 1078;
    static constexpr int kDeleteAllId = 1079;
    static constexpr int kGoId = 1080;
    static constexpr int kCloseId = 1;

    enum class SortArrow { kNone, kUp, kDown };

    // The history is read from `list` when it is not null (tests), else from the profile.
    DlgEditVisitedUrlsC(HWND owner,
                        IWebBrowser2* browser,
                        std::unique_ptr<VisitedUrlList> list = nullptr);
    ~DlgEditVisitedUrlsC() override;

    // Reads the history, fills the rows, sorts by date and updates the buttons.
    void OnInitDialog();

    // A click on the header of column 0 (Date) or 1 (Address).
    void OnColumnClick(int column);
    void OnDelete();
    void OnDeleteAll();
    void OnGo();

    // Whether the dialog still holds its browser; it drops it when it closes.
    bool HoldsBrowser() const { return m_browser.Get() != nullptr; }
    // Until the dialog is closed (its loop runs as long).
    bool IsOpen() const { return !m_closed; }
    SortArrow sortArrow(int column) const;
    QTreeWidget& listView() { return *m_listView; }
    // The entry a row shows.
    VisitedUrlNodeC* EntryOfRow(int row) const;

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FillRows();
    void SortRows();
    void UpdateButtons();
    void DropBrowser();

    ComPtr<IWebBrowser2> m_browser;
    std::unique_ptr<VisitedUrlList> m_list;
    std::optional<int> m_sortColumn;
    bool m_sortInverted = false;
    bool m_closed = false;
    QTreeWidget* m_listView = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QPushButton* m_go = nullptr;
};

}  // namespace lumexo
