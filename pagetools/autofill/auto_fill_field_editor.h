#pragma once
// The field editor that the page details combo opens for a field of the page: one per browser
// window, made on first use over the toolbar and kept, with its position, until the window
// goes. It does not block: the page and the toolbar stay usable while it is shown.
// User-interface thread only.

#include <QPointer>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

class DlgEditAutoFillC;
class HtmlElement;

class AutoFillFieldEditorC {
  public:
    // How far the editor is moved from where it is first made: right by the toolbar's width
    // less this, and down by kOffsetDown.
    static constexpr int kOffsetRightLess = 350;
    static constexpr int kOffsetDown = 155;

    AutoFillFieldEditorC(HKEY root, std::u16string_view productKey);
    ~AutoFillFieldEditorC();
    AutoFillFieldEditorC(const AutoFillFieldEditorC&) = delete;
    AutoFillFieldEditorC& operator=(const AutoFillFieldEditorC&) = delete;

    // Shows the editor for the field `name`: its stored text, or else `value`, the field's value
    // on the page; the page element gets the focus.
    void OpenFieldEditor(HWND toolbar,
                         std::u16string_view name,
                         std::u16string_view value,
                         HtmlElement& element);

    // The editor once made (null before the first use or after its parent went).
    DlgEditAutoFillC* dialog() const;

  private:
    HKEY m_root;
    std::u16string m_productKey;
    QPointer<DlgEditAutoFillC> m_dialog;
};

}  // namespace lumexo
