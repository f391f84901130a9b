#pragma once
// The Customize dialog (dialog 501): one check box per top-level control of the user's stored
// layout, checked when the control is shown. OK writes the `disabled` attributes into the
// stored document and stores it back; Cancel changes nothing. The leading element (the logo
// menu) is never listed, and elements that are no control kind are neither listed nor touched.
// Modal, on the user-interface thread.

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/ui/hwnd.h"
#include "platform/xml/xml_document.h"

class QListWidget;

namespace lumexo {

class CommandContainerI;

class DlgBandLayoutC final : public QDialog {
  public:
    static constexpr int kDialogId = 501;
    static constexpr int kCheckListId = 5001;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // The dialog over `parent` (the browser's frame window; may be null).
    DlgBandLayoutC(const CommandContainerI& context, HWND parent);
    ~DlgBandLayoutC() override;

    // Loads the stored layout, fills the list and runs the dialog modally; QDialog::Accepted
    // or QDialog::Rejected.
    int DoModal();
    // Whether OK stored the edited layout.
    bool layoutSaved() const { return m_layoutSaved; }

    QListWidget& checkList() { return *m_checkList; }

  protected:
    void accept() override;

  private:
    void OnInitDialog();

    const CommandContainerI& m_context;
    std::unique_ptr<XmlDocument> m_document;  // the stored layout, while the dialog lives
    QListWidget* m_checkList = nullptr;       // owned by the dialog's widget tree
    std::vector<XmlNode> m_itemElements;      // the element of each list item, in list order
    bool m_layoutSaved = false;
};

}  // namespace lumexo
