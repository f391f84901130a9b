#include "pagetools/autofill/auto_fill_store.h"

#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

constexpr std::size_t kNameBufferLength = 260;  // characters, terminator included
constexpr DWORD kDataBufferSize = 4096;         // bytes

}  // namespace

std::u16string AutoFillKey(std::u16string_view productKey) {
    return std::u16string(productKey) + std::u16string(kAutoFillSubKey);
}

std::u16string ReadAutoFill(HKEY root, std::u16string_view productKey, std::u16string_view name) {
    return ReadString(root, AutoFillKey(productKey), name).ValueOr({});
}

bool WriteAutoFill(HKEY root,
                   std::u16string_view productKey,
                   std::u16string_view name,
                   std::u16string_view text) {
    ScopedHKey key;
    if (RegCreateKeyEx(root, AutoFillKey(productKey), REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                       key.Receive()) != ERROR_SUCCESS)
        return false;
    const std::vector<std::uint8_t> data = RegStringBytes(text);
    return RegSetValueEx(key.Get(), name, REG_SZ, data.data(), static_cast<DWORD>(data.size())) ==
           ERROR_SUCCESS;
}

bool DeleteAutoFill(HKEY root, std::u16string_view productKey, std::u16string_view name) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, AutoFillKey(productKey), KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    // A value that is already gone leaves the wanted state.
    const LSTATUS status = RegDeleteValue(key.Get(), name);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::vector<AutoFillEntry> ListAutoFill(HKEY root, std::u16string_view productKey) {
    std::vector<AutoFillEntry> entries;
    ScopedHKey key;
    if (RegOpenKeyEx(root, AutoFillKey(productKey), KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return entries;
    std::vector<std::uint8_t> data(kDataBufferSize);
    for (DWORD index = 0;; ++index) {
        std::u16string name;
        DWORD type = REG_NONE;
        DWORD size = kDataBufferSize;
        if (RegEnumValue(key.Get(), index, &name, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        if (name.size() >= kNameBufferLength)
            break;
        entries.push_back({std::move(name), RegStringOfData({data.begin(), data.begin() + size})});
    }
    return entries;
}

}  // namespace lumexo
