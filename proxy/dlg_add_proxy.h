#pragma once
// The Add Proxy Server dialog (158): an address and a port typed by hand. OK is enabled only
// while the address is not empty and the port reads as a decimal integer above 0; it answers
// both texts as typed. Cancel answers two empty texts.

#include <QDialog>

#include "platform/ui/hwnd.h"
#include "proxy/proxy_list.h"

class QLineEdit;
class QPushButton;

namespace lumexo {

class DlgAddProxyC final : public QDialog {
  public:
    static constexpr int kDialogId = 158;
    static constexpr int kAddressId = 1108;
    static constexpr int kPortId = 1109;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit DlgAddProxyC(HWND owner);
    ~DlgAddProxyC() override;

    // Runs the dialog modally.
    AddProxyAnswer DoModal();

    // Whether OK may be pressed for these texts.
    static bool CanAccept(std::u16string_view address, std::u16string_view port);

  private:
    void UpdateOk();

    QLineEdit* m_address;
    QLineEdit* m_port;
    QPushButton* m_ok;
};

// Runs the dialog owned by `owner`; the proxy list's way of asking for a proxy.
AddProxyAnswer RunAddProxyDialog(HWND owner);

}  // namespace lumexo
