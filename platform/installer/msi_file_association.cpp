#include "platform/installer/msi_file_association.h"

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo::installer {
namespace {

LSTATUS SetDefault(const std::u16string& keyPath, const std::string& text) {
    ScopedHKey key;
    LSTATUS rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, keyPath, 0, KEY_ALL_ACCESS, key.Receive());
    if (rc != ERROR_SUCCESS)
        return rc;
    auto bytes = RegStringBytes(U16(text));
    return RegSetValueEx(key.Get(), u"", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace

LSTATUS RegisterPackageAssociation(const std::string& installerProgram) {
    const std::string program = "\"" + installerProgram + "\"";
    const std::pair<std::u16string, std::string> kRows[] = {
        {u".msi", "Msi.Package"},
        {u"Msi.Package", "Installer Package"},
        {u"Msi.Package\\shell", "Open"},
        {u"Msi.Package\\shell\\Open\\command", program + " /i \"%1\" %*"},
        {u"Msi.Package\\shell\\Repair\\command", program + " /fa \"%1\" %*"},
        {u"Msi.Package\\shell\\Uninstall\\command", program + " /x \"%1\" %*"},
    };
    for (const auto& [key, text] : kRows)
        if (LSTATUS rc = SetDefault(key, text); rc != ERROR_SUCCESS)
            return rc;
    return ERROR_SUCCESS;
}

}  // namespace lumexo::installer
