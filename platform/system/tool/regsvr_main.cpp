// lumexo-regsvr [/u] [/s] MODULE
//
// Registers a module by calling its DllRegisterServer (or, with /u, unregisters it by calling
// DllUnregisterServer): extern "C" functions taking nothing and answering an HRESULT. Options
// may also be written with "-" and in either case; any longer word is the module's path, so
// absolute paths work. Without /s a line tells the outcome,
// naming the module and, on failure, the HRESULT in hex.
//
// Exit codes, as the original tool's: 0 success, 1 wrong command line, 3 the module could not
// be loaded, 4 it lacks the entry point, 5 the entry point failed.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/base/win_types.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"

namespace lumexo {
namespace {

enum ExitCode {
    kSuccess = 0,
    kUsage = 1,
    kLoadFailed = 3,
    kEntryPointMissing = 4,
    kCallFailed = 5,
};

using RegistrationFunction = HRESULT (*)();

struct Options {
    bool unregister = false;
    bool silent = false;
    std::string module;
};

bool IsOption(std::string_view argument, char letter) {
    return argument.size() == 2 && (argument[0] == '/' || argument[0] == '-') &&
           (argument[1] == letter || argument[1] == letter - 'a' + 'A');
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (IsOption(argument, 'u')) {
            options->unregister = true;
        } else if (IsOption(argument, 's')) {
            options->silent = true;
        } else if (argument.empty() || argument[0] == '-' ||
                   (argument.size() == 2 && argument[0] == '/') || !options->module.empty()) {
            // An option is two characters; a longer word starting with "/" is an absolute
            // path, the module.
            return false;
        } else {
            options->module = argument;
        }
    }
    return !options->module.empty();
}

int Run(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: lumexo-regsvr [/u] [/s] MODULE\n");
        return kUsage;
    }
    const char* entryPoint = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const char* module = options.module.c_str();

    // A bare name would be looked up among the built-in modules; a file in the current folder
    // is what a user means.
    std::string path =
        options.module.find('/') == std::string::npos ? "./" + options.module : options.module;
    HMODULE handle = LoadLibrary(Utf8ToUtf16(path));
    if (!handle) {
        if (!options.silent)
            std::fprintf(
                stderr, "lumexo-regsvr: the module \"%s\" failed to load (error %u: %s).\n", module,
                static_cast<unsigned>(GetLastError()), ModuleLoadDiagnostic().c_str());
        return kLoadFailed;
    }
    auto function = GetProcAddressAs<RegistrationFunction>(handle, entryPoint);
    if (!function) {
        if (!options.silent)
            std::fprintf(stderr,
                         "lumexo-regsvr: the module \"%s\" was loaded, but the entry point %s "
                         "was not found.\n",
                         module, entryPoint);
        (void)FreeLibrary(handle);
        return kEntryPointMissing;
    }
    HRESULT result = function();
    (void)FreeLibrary(handle);
    if (FAILED(result)) {
        if (!options.silent)
            std::fprintf(stderr,
                         "lumexo-regsvr: the module \"%s\" was loaded, but the call to %s failed "
                         "with error code 0x%08X.\n",
                         module, entryPoint, static_cast<unsigned>(result));
        return kCallFailed;
    }
    if (!options.silent)
        std::printf("lumexo-regsvr: %s in \"%s\" succeeded (0x%08X).\n", entryPoint, module,
                    static_cast<unsigned>(result));
    return kSuccess;
}

}  // namespace
}  // namespace lumexo

int main(int argc, char** argv) {
    return lumexo::Run(argc, argv);
}
