#include "proxy/dlg_add_proxy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/base/text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

// The dialog template, in dialog units.
constexpr int kDialogWidth = 193;
constexpr int kDialogHeight = 52;
const QRect kAddressLabelRect(7, 9, 32, 8);
const QRect kAddressRect(42, 7, 88, 12);
const QRect kPortLabelRect(7, 29, 32, 8);
const QRect kPortRect(42, 27, 40, 12);
const QRect kOkRect(136, 7, 50, 14);
const QRect kCancelRect(136, 27, 50, 14);

}  // namespace

DlgAddProxyC::DlgAddProxyC(HWND owner) : QDialog(WidgetFromHandle(owner)) {
    const DialogBaseUnits units =
        SetUpDialog(*this, kDialogId, u"Add Proxy Server", kDialogWidth, kDialogHeight);

    auto* addressLabel = new QLabel(ToQString(u"&Address:"), this);
    addressLabel->setGeometry(DialogRectToPixels(kAddressLabelRect, units));
    m_address = new QLineEdit(this);
    SetWindowId(m_address, kAddressId);
    m_address->setGeometry(DialogRectToPixels(kAddressRect, units));
    addressLabel->setBuddy(m_address);

    auto* portLabel = new QLabel(ToQString(u"&Port:"), this);
    portLabel->setGeometry(DialogRectToPixels(kPortLabelRect, units));
    m_port = new QLineEdit(this);
    SetWindowId(m_port, kPortId);
    m_port->setGeometry(DialogRectToPixels(kPortRect, units));
    portLabel->setBuddy(m_port);

    m_ok = new QPushButton(ToQString(u"OK"), this);
    SetWindowId(m_ok, kOkId);
    m_ok->setGeometry(DialogRectToPixels(kOkRect, units));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(ToQString(u"Cancel"), this);
    SetWindowId(cancel, kCancelId);
    cancel->setGeometry(DialogRectToPixels(kCancelRect, units));
    cancel->setAutoDefault(false);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_address, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(m_port, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

DlgAddProxyC::~DlgAddProxyC() = default;

bool DlgAddProxyC::CanAccept(std::u16string_view address, std::u16string_view port) {
    return !address.empty() && IntegerOfText(port) > 0;
}

void DlgAddProxyC::UpdateOk() {
    m_ok->setEnabled(CanAccept(FromQString(m_address->text()), FromQString(m_port->text())));
}

AddProxyAnswer DlgAddProxyC::DoModal() {
    UpdateOk();
    if (RunModalDialog(*this) != QDialog::Accepted)
        return {};
    return {FromQString(m_address->text()), FromQString(m_port->text())};
}

AddProxyAnswer RunAddProxyDialog(HWND owner) {
    DlgAddProxyC dialog(owner);
    return dialog.DoModal();
}

}  // namespace lumexo
