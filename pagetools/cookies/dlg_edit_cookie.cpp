#include "pagetools/cookies/dlg_edit_cookie.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "pagetools/multi_line_text.h"
#include "platform/browser/web_browser.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal.h"

namespace lumexo {
namespace {

constexpr int kDialogWidth = 374;
constexpr int kDialogHeight = 194;
const QRect kEditRect(7, 7, 360, 152);
const QRect kExpiresCheckRect(7, 168, 84, 10);
const QRect kDatePickerRect(93, 166, 70, 14);
const QRect kDeleteRect(189, 166, 55, 14);
const QRect kSetRect(250, 166, 55, 14);
const QRect kCancelRect(311, 166, 55, 14);
constexpr qint64 kWeekSeconds = 604800;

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

DlgEditCookieC::DlgEditCookieC(IWebBrowser2* browser, HWND parent, CookieJarI& jar)
    : QDialog(WidgetFromHandle(parent)), m_browser(browser), m_cookies(jar) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, kEditCookieCaption, kDialogWidth, kDialogHeight);
    m_edit = PlaceControl<QPlainTextEdit>(*this, kEditId, kEditRect, units);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_expires = PlaceControl<QCheckBox>(*this, kExpiresCheckId, kExpiresCheckRect, units);
    m_expires->setText(QStringLiteral("Set expiration date:"));
    m_datePicker = PlaceControl<QDateTimeEdit>(*this, kDatePickerId, kDatePickerRect, units);
    m_datePicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_datePicker->setCalendarPopup(true);
    QPushButton* remove = PlaceButton(*this, kDeleteId, u"&Delete", kDeleteRect, units);
    QPushButton* set = PlaceButton(*this, kSetId, u"Set", kSetRect, units);
    set->setDefault(true);
    m_cancel = PlaceButton(*this, kCancelId, u"Cancel", kCancelRect, units);
    connect(m_expires, &QCheckBox::toggled, m_datePicker, &QWidget::setEnabled);
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(set, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int DlgEditCookieC::DoModal() {
    OnInitDialog();
    return RunModalDialog(*this);
}

void DlgEditCookieC::OnInitDialog() {
    m_datePicker->setDateTime(QDateTime::currentDateTime().addSecs(kWeekSeconds));
    m_datePicker->setEnabled(false);
    m_expires->setChecked(false);
    std::u16string url;
    if (m_browser && SUCCEEDED(m_browser->get_LocationURL(&url)))
        m_cookies.LoadCookies(url);
    m_edit->setPlainText(ToQString(EditTextOf(m_cookies.CookieText())));
    QTextCursor caret = m_edit->textCursor();
    caret.clearSelection();
    m_edit->setTextCursor(caret);
    m_edit->ensureCursorVisible();
}

CookieExpiration DlgEditCookieC::Expiration() const {
    if (!m_expires->isChecked())
        return std::nullopt;
    const QDate date = m_datePicker->date();
    return std::chrono::year_month_day{std::chrono::year{date.year()},
                                       std::chrono::month{static_cast<unsigned>(date.month())},
                                       std::chrono::day{static_cast<unsigned>(date.day())}};
}

void DlgEditCookieC::accept() {
    const std::u16string text = StoredTextOf(FromQString(m_edit->toPlainText()));
    if (m_cookies.ApplyCookieText(text, Expiration())) {
        QDialog::accept();
        return;
    }
    MessageBox(HandleFromWidget(this), kSetCookieFailedText, kEditCookieCaption,
               MB_OK | MB_ICONWARNING);
}

void DlgEditCookieC::OnDelete() {
    m_edit->clear();
    if (m_cookies.ApplyCookieText(u"", std::nullopt)) {
        m_cancel->setText(QStringLiteral("Close"));
        return;
    }
    MessageBox(HandleFromWidget(this), kClearCookieFailedText, kEditCookieCaption,
               MB_OK | MB_ICONWARNING);
}

}  // namespace lumexo
