// lumexo-browser: the browser stand-in.
//
//   lumexo-browser [--no-protected-mode] [URL]
//   lumexo-browser --headless --script FILE [--no-protected-mode]
//   lumexo-browser --show-browser-bar CLSID
//
// Started without arguments, the browser takes its settings from the environment that the
// browser which started it passed on, so a restarted browser runs as its starter did:
//   LUMEXO_BROWSER_PROTECTED_MODE  "no": as --no-protected-mode (set for children by every
//                                  browser from its own setting)
//   LUMEXO_BROWSER_SCRIPT          headless, running this script (for tests of a restart;
//                                  the browser that takes it clears it for its children)
// A browser started at low integrity stays there whatever it is asked.
// Windows run at low integrity (Protected Mode) unless --no-protected-mode is given. The
// headless mode runs the same windows under the offscreen platform and executes the script.
// --show-browser-bar is the browser as the automation server a toolbar's registration starts:
// offscreen, one window shows the band of that CLSID, and the exit code says whether it did.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/user/typed_url_history.h"
#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/headless_script.h"
#include "host/window/registry_problem.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/system/module.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"

namespace {
constexpr const char* kEnvProtectedMode = "LUMEXO_BROWSER_PROTECTED_MODE";
constexpr const char* kEnvRestartScript = "LUMEXO_BROWSER_SCRIPT";
}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    const char* protectedSetting = std::getenv(kEnvProtectedMode);
    bool protectedMode = !(protectedSetting && std::string(protectedSetting) == "no");
    std::string script;
    if (argc == 1) {
        if (const char* restartScript = std::getenv(kEnvRestartScript);
            restartScript && *restartScript) {
            headless = true;
            script = restartScript;
            unsetenv(kEnvRestartScript);
        }
    }
    std::string url;
    std::string showBarClsid;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--headless") {
            headless = true;
        } else if (argument == "--no-protected-mode") {
            protectedMode = false;
        } else if (argument == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (argument == "--show-browser-bar" && i + 1 < argc) {
            showBarClsid = argv[++i];
            headless = true;
        } else if (!argument.starts_with("--") && url.empty()) {
            url = argument;
        } else {
            std::cerr << "usage: lumexo-browser [--headless --script FILE] "
                         "[--show-browser-bar CLSID] [--no-protected-mode] [URL]\n";
            return 2;
        }
    }
    if (headless && script.empty() && showBarClsid.empty()) {
        std::cerr << "--headless needs --script FILE\n";
        return 2;
    }
    // The browser's user helper stores typed addresses for windows in Protected Mode; listing
    // it needs the integrity this process was started with, before it drops to low.
    if (lumexo::CurrentIntegrityLevel() == lumexo::IntegrityLevel::kMedium &&
        !lumexo::host::RegisterUserHelperPolicy(lumexo::U8(lumexo::GetModuleFileName(nullptr))))
        std::cerr << "the browser's user helper cannot be registered\n";
    if (lumexo::CurrentIntegrityLevel() == lumexo::IntegrityLevel::kLow)
        protectedMode = true;
    // The integrity level is a fact of the process environment: set before anything reads it,
    // and inherited by whatever the browser starts.
    setenv(lumexo::kEnvIntegrity, protectedMode ? "low" : "medium", 1);
    setenv(kEnvProtectedMode, protectedMode ? "yes" : "no", 1);
    if (headless)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!lumexo::EnsureUiApplication()) {
        std::cerr << "the user interface cannot start\n";
        return 1;
    }
    using lumexo::host::BrowserApp;
    const BrowserApp::Mode mode =
        headless ? BrowserApp::Mode::kHeadless : BrowserApp::Mode::kInteractive;
    BrowserApp app(mode);
    // The browser still opens (pages need no registry), but not silently without toolbars.
    lumexo::host::ReportRegistryProblem(mode, std::cerr);
    if (!showBarClsid.empty()) {
        // As the automation server a registration starts: show the band, then quit.
        lumexo::host::BrowserWindow* window = app.NewWindow();
        const lumexo::VARIANT clsid = lumexo::VARIANT::String(lumexo::U16(showBarClsid));
        const lumexo::VARIANT show = lumexo::VARIANT::Bool(true);
        lumexo::HRESULT hr = window->Browser().ShowBrowserBar(&clsid, &show, nullptr);
        if (const lumexo::HRESULT quit = window->Browser().Quit(); lumexo::FAILED(quit))
            lumexo::Trace(u"browser: cannot quit after showing the bar (0x%08x)",
                          static_cast<unsigned>(quit));
        return lumexo::SUCCEEDED(hr) ? 0 : 1;
    }
    if (headless) {
        app.NewWindow();
        lumexo::host::HeadlessScript runner(app, std::cout, std::cerr);
        return runner.RunFile(script);
    }
    app.NewWindow(lumexo::U16(url));
    return lumexo::RunMessageLoop();
}
