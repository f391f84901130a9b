#include "pagetools/autofill/auto_fill_editor.h"

#include "pagetools/autofill/dlg_edit_all_auto_fill.h"

namespace lumexo {

void AutoFillEditorC::Edit(HWND window, HKEY root, std::u16string_view productKey) {
    DlgEditAllAutoFillC dialog(root, productKey, window);
    // Every change is stored as it is made; closing is the only outcome.
    (void)dialog.DoModal();
}

}  // namespace lumexo
