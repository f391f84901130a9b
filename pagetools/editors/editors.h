#pragma once
// The editors behind the product's commands: the typed URLs (in two stages, across a restart
// of the browser), the visited URLs, the cache, and the AutoFill values, whose editor lives
// with the AutoFill feature and is handed in by the module. User-interface thread only.

#include <functional>

#include "pagetools/editors.h"

namespace lumexo {

class EditorsC final : public EditorsI {
  public:
    // Opens the AutoFill editor over a window for the product's root and key.
    using AutoFillEditor = std::function<void(HWND window, HKEY root, std::u16string_view key)>;

    // Without an AutoFill editor the AutoFill command does nothing.
    explicit EditorsC(AutoFillEditor autoFill = {});

    void EditTypedUrls(HWND window, HKEY root, std::u16string_view key) override;
    void CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view key) override;
    void EditVisitedUrls(HWND window, IWebBrowser2* browser) override;
    void EditCache(HWND window) override;
    void EditAutoFill(HWND window, HKEY root, std::u16string_view key) override;

  private:
    AutoFillEditor m_autoFill;
};

}  // namespace lumexo
