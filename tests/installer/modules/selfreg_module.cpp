// A module that registers itself for the installer's tests. DllRegisterServer writes
// HKEY_CLASSES_ROOT\LumexoSelfRegTest (default value: the module's path) and then, as
// LUMEXO_SELFREG_TEST says, succeeds ("ok" or unset), fails ("fail") or announces itself with
// the file <profile>/selfreg-started and hangs ("hang") so the test can kill the installer
// there. DllUnregisterServer removes the key.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace {

constexpr char16_t kKey[] = u"LumexoSelfRegTest";

std::string ModulePath() {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname ? info.dli_fname
                                                                                 : "";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) lumexo::HRESULT DllRegisterServer() {
    using namespace lumexo;
    ScopedHKey key;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, kKey, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
        return E_FAIL;
    auto bytes = RegStringBytes(U16(ModulePath()));
    if (RegSetValueEx(key.Get(), u"", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())) !=
        ERROR_SUCCESS)
        return E_FAIL;
    const char* behaviour = std::getenv("LUMEXO_SELFREG_TEST");
    const std::string mode = behaviour ? behaviour : "ok";
    if (mode == "fail")
        return E_FAIL;
    if (mode == "hang") {
        std::ofstream(std::string(std::getenv("LUMEXO_HOME")) + "/selfreg-started") << "1";
        for (int i = 0; i < 600; ++i)  // the test kills the process long before
            ::usleep(100 * 1000);
    }
    return S_OK;
}

extern "C" __attribute__((visibility("default"))) lumexo::HRESULT DllUnregisterServer() {
    lumexo::LSTATUS rc = lumexo::RegDeleteTree(lumexo::HKEY_CLASSES_ROOT, kKey);
    return rc == lumexo::ERROR_SUCCESS || rc == lumexo::ERROR_FILE_NOT_FOUND ? lumexo::S_OK
                                                                             : lumexo::E_FAIL;
}
