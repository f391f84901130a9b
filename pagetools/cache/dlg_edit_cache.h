#pragma once
// The cache editor (dialog 153, "Edit Cache"): one line per day with the number of cached files
// and cookies last used that day. The selected days' files or cookies can be deleted, or shown
// one by one in the Show Files dialog. Modal, on the user-interface thread.

#include <QDialog>
#include <set>
#include <vector>

#include "pagetools/cache/cache_days.h"
#include "platform/ui/hwnd.h"

class QPushButton;

namespace lumexo {

class TabStopListC;

class DlgEditCacheC final : public QDialog {
  public:
    static constexpr int kDialogId = 153;
    static constexpr int kListId = 1081;
    static constexpr int kDeleteFilesId = 1083;
    static constexpr int kDeleteCookiesId = 1082;
    static constexpr int kShowFilesId = 1084;
    static constexpr int kShowCookiesId = 1085;
    static constexpr int kCloseId = 1;

    explicit DlgEditCacheC(HWND parent);
    ~DlgEditCacheC() override;

    // Sets the tab stops, fills the list and runs the dialog modally.
    int DoModal();
    void OnInitDialog();

    void OnDelete(CacheKind kind);
    void OnShow(CacheKind kind);

    TabStopListC& dayList() { return *m_list; }
    // The day of each line, in list order.
    const std::vector<CacheDay>& lineDays() const { return m_lineDays; }
    // The first line shown at the top of the list.
    int topIndex() const;

  private:
    void FillList();
    std::set<CacheDay> SelectedDays() const;
    void RefillAndRestore(const std::set<CacheDay>& selectedBefore);
    void UpdateButtons();

    TabStopListC* m_list = nullptr;
    std::vector<CacheDay> m_lineDays;
    QPushButton* m_deleteFiles = nullptr;
    QPushButton* m_deleteCookies = nullptr;
    QPushButton* m_showFiles = nullptr;
    QPushButton* m_showCookies = nullptr;
};

}  // namespace lumexo
