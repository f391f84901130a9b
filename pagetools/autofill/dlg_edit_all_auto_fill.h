#pragma once
// The AutoFill list editor (dialog 161, "Edit AutoFill"): every stored AutoFill entry as a row
// of a report list ("Form Name", "Value"), read once when it opens. "&Edit..." edits the one
// selected entry in the field editor; "&Delete" removes every selected entry. Modal, on the
// user-interface thread.

#include <QDialog>
#include <string>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"

class QPushButton;
class QTreeWidget;

namespace lumexo {

class DlgEditAllAutoFillC final : public QDialog {
  public:
    static constexpr int kDialogId = 161;
    static constexpr int kListId = 1123;
    static constexpr int kEditId = 1124;
    static constexpr int kDeleteId = 1119;
    static constexpr int kCloseId = 2;

    DlgEditAllAutoFillC(HKEY root, std::u16string_view productKey, HWND parent);

    // Fills the list and runs the dialog.
    int DoModal();

    QTreeWidget& list() { return *m_list; }

  private:
    void OnInitDialog();
    void UpdateButtons();
    void OnEdit();
    void OnDelete();

    HKEY m_root;
    std::u16string m_productKey;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};

}  // namespace lumexo
