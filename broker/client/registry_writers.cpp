// The registry writers' direct paths (broker_client.h), in a file of their own: the broker
// program links these alone, without the rest of the client.

#include "broker/client/broker_client.h"
#include "platform/registry/registry.h"

namespace lumexo {

bool WriteRegistryStringDirectly(HKEY root,
                                 std::u16string_view subKey,
                                 std::u16string_view name,
                                 std::optional<std::u16string_view> text) {
    std::u16string value(text.value_or(u""));
    ScopedHKey key;
    if (RegCreateKeyEx(root, subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueEx(key.Get(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) ==
           ERROR_SUCCESS;
}

bool WriteRegistryDwordDirectly(HKEY root,
                                std::u16string_view subKey,
                                std::u16string_view name,
                                DWORD value) {
    ScopedHKey key;
    if (RegCreateKeyEx(root, subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    // A failed value write is reported, not taken for success.
    return RegSetValueEx(key.Get(), name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

bool DeleteRegistryValueDirectly(HKEY root, std::u16string_view subKey, std::u16string_view name) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, subKey, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
        return false;
    // A value that was not there counts as deleted; any other failure is reported.
    LSTATUS status = RegDeleteValue(key.Get(), name);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace lumexo
