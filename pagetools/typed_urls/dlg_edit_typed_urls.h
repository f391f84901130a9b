#pragma once
// The typed-URL editor (dialog 151, "Edit Typed URLs"): the browser's typed addresses in order,
// an edit box for the selected one, and buttons to add, delete, empty and reorder the list. OK
// (or Return outside the edit box) writes the list back; Return in the edit box only commits
// the text there. Modal, on the user-interface thread.

#include <QDialog>
#include <string>
#include <vector>

#include "platform/ui/hwnd.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumexo {

class DlgEditTypedUrlsC final : public QDialog {
  public:
    static constexpr int kDialogId = 151;
    static constexpr int kListId = 1067;
    static constexpr int kEditId = 1072;
    static constexpr int kAddId = 1073;
    static constexpr int kDeleteId = 1074;
    static constexpr int kDeleteAllId = 1068;
    static constexpr int kMoveUpId = 1070;
    static constexpr int kMoveDownId = 1071;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit DlgEditTypedUrlsC(HWND parent);
    ~DlgEditTypedUrlsC() override;

    // Reads the list and runs the dialog modally; QDialog::Accepted after OK wrote it back.
    int DoModal();

    // The entries as the list shows them.
    std::vector<std::u16string> Entries() const;

  protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnInitDialog();
    void UpdateControls();
    void CommitEditText();
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnMove(int step);

    QListWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QPushButton* m_moveUp = nullptr;
    QPushButton* m_moveDown = nullptr;
    bool m_returnInEdit = false;  // Return was pressed in the edit box and reaches OK next
};

}  // namespace lumexo
