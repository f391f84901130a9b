#include "pagetools/typed_urls/typed_urls_edit.h"

#include <chrono>
#include <string>

#include "broker/client/broker_client.h"
#include "pagetools/typed_urls/dlg_edit_typed_urls.h"
#include "platform/base/trace_log.h"
#include "platform/system/create_process.h"
#include "platform/system/module.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window_directory.h"
#include "platform/ui/window_message.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kFrameClassName = u"IEFrame";
// Room for seven characters and the terminator: a longer class name is cut to its first seven.
constexpr int kClassNameBufferSize = 8;
// How long a restarted browser waits for the windows of the old one to store their lists.
constexpr auto kOldBrowsersTimeLimit = std::chrono::seconds(15);
constexpr auto kOldBrowsersPollInterval = std::chrono::milliseconds(100);

bool IsFrame(HWND window) {
    char16_t className[kClassNameBufferSize] = {};
    GetClassName(window, className, kClassNameBufferSize);
    return std::u16string_view(className) == kFrameClassName;
}

// Whether a frame window of another browser process is still open.
bool OtherBrowsersOpen() {
    bool found = false;
    EnumWindows([&](HWND window) {
        found = IsRemoteWindow(window) && IsFrame(window);
        return !found;
    });
    return found;
}

std::u16string FlagKey(std::u16string_view productKey) {
    return std::u16string(productKey) + std::u16string(kTypedUrlsEditSubKey);
}

}  // namespace

bool RequestTypedUrlsEdit(HWND window, HKEY root, std::u16string_view productKey) {
    if (MessageBox(window, u"This will restart the Internet Explorer. Do you want to continue?",
                   u"Edit Typed URL's", MB_OKCANCEL) != IDOK)
        return false;
    // A flag that cannot be written still restarts the browser; the editor then does not open.
    (void)WriteRegistryDword(root, FlagKey(productKey), kTypedUrlsEditValue, 1, std::nullopt);
    return RestartBrowser();
}

bool CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view productKey) {
    const std::u16string key = FlagKey(productKey);
    if (ReadRegistryDword(root, key, kTypedUrlsEditValue) == 0)
        return false;
    // The flag goes before the editor shows, so a second window's download cannot open another.
    if (RegDeleteKey(root, key) != ERROR_SUCCESS)
        return false;
    // The windows of the browser that restarted write their lists back as they close; the
    // editor reads the list once they have (or after a time limit, as a window may hang).
    const auto deadline = std::chrono::steady_clock::now() + kOldBrowsersTimeLimit;
    while (OtherBrowsersOpen() && std::chrono::steady_clock::now() < deadline)
        PumpMessagesFor(kOldBrowsersPollInterval);
    DlgEditTypedUrlsC dialog(window);
    dialog.DoModal();
    return true;
}

void CloseBrowserFrames() {
    EnumWindows([](HWND window) {
        if (IsFrame(window) && !PostMessage(window, WM_CLOSE, 0, 0))
            Trace(u"typed URLs: a browser window cannot be asked to close");
        return true;
    });
}

bool RestartBrowser() {
    CloseBrowserFrames();
    Process browser;
    if (CreateProcess(GetModuleFileName(nullptr), u"", &browser))
        browser.Close();
    return true;
}

}  // namespace lumexo
