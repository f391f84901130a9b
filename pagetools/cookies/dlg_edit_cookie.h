#pragma once
// The cookie editor (dialog 159, "Edit Cookie"): the page's cookies one "name=value" per line,
// an optional expiration date, "Set" to write the edited lines back and "&Delete" to remove
// every cookie of the page. The cookies are read once when the dialog opens; "Set" and
// "&Delete" work against that reading. Modal, on the user-interface thread.

#include <QDialog>

#include "pagetools/cookies/cookie_list.h"
#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"

class QCheckBox;
class QDateTimeEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumexo {

inline constexpr std::u16string_view kEditCookieCaption = u"Edit Cookie";
inline constexpr std::u16string_view kSetCookieFailedText =
    u"Some error occurred while setting cookie.";
inline constexpr std::u16string_view kClearCookieFailedText =
    u"Some error occurred while clearing cookie.";

class DlgEditCookieC final : public QDialog {
  public:
    static constexpr int kDialogId = 159;
    static constexpr int kEditId = 1111;
    static constexpr int kExpiresCheckId = 1116;
    static constexpr int kDatePickerId = 1115;
    static constexpr int kDeleteId = 1119;
    static constexpr int kSetId = 1;
    static constexpr int kCancelId = 2;

    // The editor for the page shown in `browser` (not owned), over `parent`.
    DlgEditCookieC(IWebBrowser2* browser, HWND parent, CookieJarI& jar);

    // Loads the page's cookies and runs the dialog; QDialog::Accepted after a successful "Set".
    int DoModal();

    const CookieList& cookies() const { return m_cookies; }

  protected:
    // "Set".
    void accept() override;

  private:
    void OnInitDialog();
    void OnDelete();
    CookieExpiration Expiration() const;

    IWebBrowser2* m_browser;
    CookieList m_cookies;
    QPlainTextEdit* m_edit = nullptr;
    QCheckBox* m_expires = nullptr;
    QDateTimeEdit* m_datePicker = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace lumexo
