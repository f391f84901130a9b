// SystemTestRegServer.dll: registration entry points for the lumexo-regsvr tests.
// DllRegisterServer sets HKEY_CURRENT_USER\Software\LumexoTest\RegSvr "Registered" = 1 and
// DllUnregisterServer deletes it. With LUMEXO_TEST_REGSVR_FAIL set, both fail with E_FAIL
// before touching the registry.

#include <cstdlib>

#include "platform/registry/registry.h"

namespace {

constexpr std::u16string_view kKey = u"Software\\LumexoTest\\RegSvr";

bool ShouldFail() {
    const char* fail = std::getenv("LUMEXO_TEST_REGSVR_FAIL");
    return fail && *fail;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) lumexo::HRESULT DllRegisterServer() {
    using namespace lumexo;
    if (ShouldFail())
        return E_FAIL;
    ScopedHKey key;
    LSTATUS status =
        RegCreateKeyEx(HKEY_CURRENT_USER, kKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive());
    if (status == ERROR_SUCCESS) {
        std::vector<std::uint8_t> one = RegDwordBytes(1);
        status = RegSetValueEx(key.Get(), u"Registered", REG_DWORD, one.data(),
                               static_cast<DWORD>(one.size()));
    }
    return HRESULT_FROM_WIN32(status);
}

extern "C" __attribute__((visibility("default"))) lumexo::HRESULT DllUnregisterServer() {
    using namespace lumexo;
    if (ShouldFail())
        return E_FAIL;
    ScopedHKey key;
    LSTATUS status = RegOpenKeyEx(HKEY_CURRENT_USER, kKey, KEY_SET_VALUE, key.Receive());
    if (status == ERROR_SUCCESS)
        status = RegDeleteValue(key.Get(), u"Registered");
    return HRESULT_FROM_WIN32(status);
}
