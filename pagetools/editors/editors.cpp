#include "pagetools/editors/editors.h"

#include "pagetools/cache/dlg_edit_cache.h"
#include "pagetools/typed_urls/typed_urls_edit.h"
#include "pagetools/visited_urls/dlg_edit_visited_urls.h"

namespace lumexo {

EditorsC::EditorsC(AutoFillEditor autoFill) : m_autoFill(std::move(autoFill)) {}

void EditorsC::EditTypedUrls(HWND window, HKEY root, std::u16string_view key) {
    // Declined, nothing changed; accepted, this window is among those closing now.
    (void)RequestTypedUrlsEdit(window, root, key);
}

void EditorsC::CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view key) {
    (void)lumexo::CheckTypedUrlsEdit(window, root, key);
}

void EditorsC::EditVisitedUrls(HWND window, IWebBrowser2* browser) {
    ShowVisitedUrls(window, browser);
}

void EditorsC::EditCache(HWND window) {
    DlgEditCacheC dialog(window);
    dialog.DoModal();
}

void EditorsC::EditAutoFill(HWND window, HKEY root, std::u16string_view key) {
    if (m_autoFill)
        m_autoFill(window, root, key);
}

}  // namespace lumexo
