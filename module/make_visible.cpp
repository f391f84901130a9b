#include "module/make_visible.h"

#include "platform/base/text.h"
#include "platform/registry/registry_read.h"
#include "platform/system/create_process.h"
#include "platform/system/process.h"

namespace lumexo {
namespace {

// How long an ended browser may take to go.
constexpr DWORD kEndAfterTerminateMs = 5000;

// The program registered as the local server of the browser's automation class; empty when the
// browser is not installed.
std::u16string BrowserLocalServer() {
    return ReadString(HKEY_CLASSES_ROOT,
                      u"CLSID\\" + CLSID_InternetExplorer.ToString() + u"\\LocalServer32", u"",
                      RegStringTypes::kSz)
        .ValueOr({});
}

}  // namespace

bool MakeToolbarVisible(const CLSID& band, DWORD timeoutMs) {
    std::u16string browser = BrowserLocalServer();
    if (browser.empty())
        return false;
    // The browser as an automation server: it opens a window of its own, shows the band by its
    // CLSID, and quits; its exit code tells whether the band was shown.
    Process process;
    if (!StartProgram(Utf16ToUtf8(browser), {"--show-browser-bar", Utf16ToUtf8(band.ToString())},
                      "", &process))
        return false;
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        // A browser that neither showed the band nor quit is given up: ended, so it does not
        // live on with the registering program's output streams (a caller reading them to
        // their end would wait as long as the browser runs). The signal takes a moment to end
        // it; what is still there after that is left to the handle's reaper.
        if (TerminateProcess(process))
            (void)WaitForSingleObject(process, kEndAfterTerminateMs);
        return false;
    }
    DWORD exitCode = 1;
    return GetExitCodeProcess(process, &exitCode) && exitCode == 0;
}

}  // namespace lumexo
