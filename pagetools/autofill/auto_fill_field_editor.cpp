#include "pagetools/autofill/auto_fill_field_editor.h"

#include "pagetools/autofill/auto_fill_store.h"
#include "pagetools/autofill/dlg_edit_auto_fill.h"
#include "platform/html/html_element.h"
#include "platform/ui/window.h"

namespace lumexo {

AutoFillFieldEditorC::AutoFillFieldEditorC(HKEY root, std::u16string_view productKey)
    : m_root(root), m_productKey(productKey) {}

AutoFillFieldEditorC::~AutoFillFieldEditorC() {
    // The toolbar may have taken it down with itself already.
    delete m_dialog.data();
}

DlgEditAutoFillC* AutoFillFieldEditorC::dialog() const {
    return m_dialog.data();
}

void AutoFillFieldEditorC::OpenFieldEditor(HWND toolbar,
                                           std::u16string_view name,
                                           std::u16string_view value,
                                           HtmlElement& element) {
    if (!m_dialog) {
        QWidget* parent = WidgetFromHandle(toolbar);
        m_dialog = new DlgEditAutoFillC(m_root, m_productKey, toolbar);
        // Made where the platform puts a dialog over its parent (the parent's top left), then
        // moved so that it stands below the right end of the toolbar.
        const QPoint made = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
        const int width = parent ? parent->width() : 0;
        m_dialog->move(made + QPoint(width - kOffsetRightLess, kOffsetDown));
    }
    const std::u16string stored = ReadAutoFill(m_root, m_productKey, name);
    element.Focus();
    m_dialog->ShowForField(name, stored.empty() ? value : stored);
}

}  // namespace lumexo
