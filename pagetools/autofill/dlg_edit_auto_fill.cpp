#include "pagetools/autofill/dlg_edit_auto_fill.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "pagetools/autofill/auto_fill_store.h"
#include "pagetools/multi_line_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/modal.h"

namespace lumexo {
namespace {

constexpr int kDialogWidth = 204;
constexpr int kDialogHeight = 118;
const QRect kFormNameRect(7, 7, 190, 10);
const QRect kValueLabelRect(7, 20, 190, 10);
const QRect kValueRect(7, 31, 190, 60);
const QRect kOkRect(93, 97, 50, 14);
const QRect kCancelRect(147, 97, 50, 14);

}  // namespace

DlgEditAutoFillC::DlgEditAutoFillC(HKEY root,
                                   std::u16string_view productKey,
                                   HWND parent,
                                   std::u16string_view name,
                                   std::u16string_view text)
    : QDialog(WidgetFromHandle(parent)),
      m_root(root),
      m_productKey(productKey),
      m_name(name),
      m_text(text) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, kEditAutoFillCaption, kDialogWidth, kDialogHeight);
    m_formName = PlaceControl<QLabel>(*this, kFormNameId, kFormNameRect, units);
    m_formName->setText(QStringLiteral("Form name: Test"));
    auto* valueLabel = PlaceControl<QLabel>(*this, kValueLabelId, kValueLabelRect, units);
    valueLabel->setText(QStringLiteral("AutoFill value:"));
    m_value = PlaceControl<QPlainTextEdit>(*this, kValueId, kValueRect, units);
    auto* ok = PlaceControl<QPushButton>(*this, kOkId, kOkRect, units);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = PlaceControl<QPushButton>(*this, kCancelId, kCancelRect, units);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int DlgEditAutoFillC::DoModal() {
    if (!m_name.empty())
        m_formName->setText(ToQString(std::u16string(kFormNamePrefix) + m_name));
    if (!m_text.empty())
        m_value->setPlainText(ToQString(EditTextOf(m_text)));
    return RunModalDialog(*this);
}

void DlgEditAutoFillC::ShowForField(std::u16string_view name, std::u16string_view text) {
    m_formName->setText(ToQString(std::u16string(kFormNamePrefix) + std::u16string(name)));
    m_value->setPlainText(ToQString(EditTextOf(text)));
    show();
    raise();
}

std::u16string DlgEditAutoFillC::FieldName() const {
    // The name is what follows the prefix in the label, as the label is what the user saw.
    const std::u16string shown = FromQString(m_formName->text());
    return shown.size() > kFormNamePrefix.size() ? shown.substr(kFormNamePrefix.size())
                                                 : std::u16string();
}

std::u16string DlgEditAutoFillC::Text() const {
    return StoredTextOf(FromQString(m_value->toPlainText()));
}

void DlgEditAutoFillC::accept() {
    const std::u16string name = FieldName();
    const std::u16string text = Text();
    // A failed write is not reported: the editor closes as after a successful one. An empty
    // text is written too, which makes the key for the delete below.
    (void)WriteAutoFill(m_root, m_productKey, name, text);
    if (!text.empty()) {
        QDialog::accept();
        return;
    }
    // Only an entry that cannot be removed keeps the editor open.
    if (DeleteAutoFill(m_root, m_productKey, name))
        QDialog::accept();
}

}  // namespace lumexo
