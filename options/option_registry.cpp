#include "options/option_registry.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "broker/client/broker_client.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

constexpr DWORD kFirstBufferChars = 260;

bool WriteValue(HKEY key, std::u16string_view valueName, DWORD type, std::u16string_view data) {
    if (key == kNullHKey)
        return false;
    return RegSetValueEx(key, valueName, type, data.data(),
                         static_cast<DWORD>(data.size() * sizeof(char16_t))) == ERROR_SUCCESS;
}

}  // namespace

ScopedHKey OpenOptionKey(std::u16string_view subKey, OptionKeyAccess access, LSTATUS* status) {
    const ScopedHKey root = GetWritableUserRoot();
    ScopedHKey key;
    const LSTATUS result =
        access == OptionKeyAccess::kWrite
            ? RegCreateKeyEx(root.Get(), subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive())
            : RegOpenKeyEx(root.Get(), subKey, KEY_QUERY_VALUE, key.Receive());
    if (status)
        *status = result;
    return key;
}

std::optional<std::u16string> ReadOptionData(HKEY key,
                                             std::u16string_view valueName,
                                             RegistryReadSize size) {
    if (key == kNullHKey)
        return std::nullopt;
    const DWORD limit =
        size == RegistryReadSize::kFixed ? kFirstBufferChars * sizeof(char16_t) : kRegNoSizeLimit;
    const RegRead<RegValue> value = ReadValue(key, valueName, limit);
    if (!value)
        return std::nullopt;
    return RegCodeUnitsOfData(value->data);
}

std::optional<std::u16string> ReadOptionData(std::u16string_view subKey,
                                             std::u16string_view valueName,
                                             RegistryReadSize size) {
    const ScopedHKey key = OpenOptionKey(subKey, OptionKeyAccess::kRead);
    return ReadOptionData(key.Get(), valueName, size);
}

std::optional<std::u16string> ReadOptionText(HKEY key,
                                             std::u16string_view valueName,
                                             RegistryReadSize size) {
    auto data = ReadOptionData(key, valueName, size);
    if (data) {
        const size_t end = data->find(u'\0');
        if (end != std::u16string::npos)
            data->resize(end);
    }
    return data;
}

bool WriteOptionText(HKEY key, std::u16string_view valueName, std::u16string_view text) {
    std::u16string data(text);
    data += u'\0';
    return WriteValue(key, valueName, REG_SZ, data);
}

bool WriteOptionMultiString(HKEY key, std::u16string_view valueName, std::u16string_view data) {
    return WriteValue(key, valueName, REG_MULTI_SZ, data);
}

std::optional<double> ScanDouble(std::u16string_view text) {
    size_t start = 0;
    while (start < text.size() &&
           (text[start] == u' ' || (text[start] >= u'\t' && text[start] <= u'\r')))
        ++start;
    // Only ASCII can belong to a number; stop at the first other character.
    std::string narrow;
    for (size_t i = start; i < text.size() && text[i] < 0x80; ++i)
        narrow += static_cast<char>(text[i]);
    bool negative = false;
    std::string_view digits = narrow;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits[0] == '+' || digits[0] == '-')
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::invalid_argument || result.ptr == digits.data())
        return std::nullopt;
    // Out of range: scanf answers the infinity (or zero) that strtod would.
    return negative ? -value : value;
}

}  // namespace lumexo
