#pragma once
// Registers the test band module the way a toolbar's registration does: a value named by its
// CLSID under the browser's Toolbar key, and its module under HKEY_CLASSES_ROOT\CLSID.

#include <string>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/host/test_band/test_band.h"
#include "tests/support/temp_profile.h"

namespace lumexo::host::test {

inline bool SetStringValue(HKEY root,
                           const std::u16string& path,
                           std::u16string_view name,
                           const std::u16string& text) {
    HKEY key = kNullHKey;
    if (RegCreateKeyEx(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    const std::u16string data = text + u'\0';
    const bool ok =
        RegSetValueEx(key, name, REG_SZ, data.data(),
                      static_cast<DWORD>(data.size() * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

inline bool RegisterTestBand() {
    const std::u16string clsid = U16(kTestBandClsid);
    const std::u16string module = U16(lumexo::test::BinDirectory() + "/TestBand.dll");
    return SetStringValue(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid + u"\\InprocServer32", u"",
                          module) &&
           SetStringValue(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Internet Explorer\\Toolbar",
                          clsid, u"");
}

}  // namespace lumexo::host::test
