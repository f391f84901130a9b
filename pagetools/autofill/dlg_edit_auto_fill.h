#pragma once
// The AutoFill field editor (dialog 160, "Edit AutoFill"): the stored text of one form field
// name. OK stores the text, or removes the entry when the text is empty. It runs modally from
// the list editor, or stays open without blocking over the toolbar for the page details combo
// (closing it then only hides it). User-interface thread only.

#include <QDialog>
#include <string>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"

class QLabel;
class QPlainTextEdit;

namespace lumexo {

inline constexpr std::u16string_view kEditAutoFillCaption = u"Edit AutoFill";
inline constexpr std::u16string_view kFormNamePrefix = u"Form name: ";

class DlgEditAutoFillC final : public QDialog {
  public:
    static constexpr int kDialogId = 160;
    static constexpr int kFormNameId = 1120;
    static constexpr int kValueLabelId = 1122;
    static constexpr int kValueId = 1121;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // For the values under `productKey` in `root`, over `parent`; `name` and `text` are what a
    // modal run starts with.
    DlgEditAutoFillC(HKEY root,
                     std::u16string_view productKey,
                     HWND parent,
                     std::u16string_view name = {},
                     std::u16string_view text = {});

    // Modal run: a non-empty name and text replace the template's; QDialog::Accepted after OK.
    int DoModal();
    // Shows the field `name` with `text` in the edit box, without a modal loop.
    void ShowForField(std::u16string_view name, std::u16string_view text);

    std::u16string FieldName() const;
    std::u16string Text() const;

  protected:
    // OK: stores the text under the name shown.
    void accept() override;

  private:
    HKEY m_root;
    std::u16string m_productKey;
    std::u16string m_name;
    std::u16string m_text;
    QLabel* m_formName = nullptr;
    QPlainTextEdit* m_value = nullptr;
};

}  // namespace lumexo
