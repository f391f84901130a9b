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

// The per-user root, closed on scope exit unless it is HKEY_CURRENT_USER.
class UserRoot {
  public:
    UserRoot() : m_root(GetWritableUserRoot()) {}
    ~UserRoot() {
        if (m_root != HKEY_CURRENT_USER)
            RegCloseKey(m_root);
    }
    UserRoot(const UserRoot&) = delete;
    UserRoot& operator=(const UserRoot&) = delete;
    HKEY get() const { return m_root; }

  private:
    HKEY m_root;
};

class ScopedKey {
  public:
    ScopedKey() = default;
    ~ScopedKey() {
        if (m_key != kNullHKey)
            RegCloseKey(m_key);
    }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    HKEY* Receive() { return &m_key; }
    HKEY get() const { return m_key; }

  private:
    HKEY m_key = kNullHKey;
};

bool WriteValue(std::u16string_view subKey,
                std::u16string_view valueName,
                DWORD type,
                std::u16string_view data) {
    UserRoot root;
    ScopedKey key;
    if (RegCreateKeyEx(root.get(), subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueEx(key.get(), valueName, type, data.data(),
                         static_cast<DWORD>(data.size() * sizeof(char16_t))) == ERROR_SUCCESS;
}

}  // namespace

std::optional<std::u16string> ReadOptionData(std::u16string_view subKey,
                                             std::u16string_view valueName,
                                             RegistryReadSize size) {
    UserRoot root;
    const DWORD limit =
        size == RegistryReadSize::kFixed ? kFirstBufferChars * sizeof(char16_t) : kRegNoSizeLimit;
    const RegRead<RegValue> value = ReadValue(root.get(), subKey, valueName, limit);
    if (!value)
        return std::nullopt;
    return RegCodeUnitsOfData(value->data);
}

std::optional<std::u16string> ReadOptionText(std::u16string_view subKey,
                                             std::u16string_view valueName,
                                             RegistryReadSize size) {
    auto data = ReadOptionData(subKey, valueName, size);
    if (data) {
        const size_t end = data->find(u'\0');
        if (end != std::u16string::npos)
            data->resize(end);
    }
    return data;
}

bool WriteOptionText(std::u16string_view subKey,
                     std::u16string_view valueName,
                     std::u16string_view text) {
    std::u16string data(text);
    data += u'\0';
    return WriteValue(subKey, valueName, REG_SZ, data);
}

bool WriteOptionMultiString(std::u16string_view subKey,
                            std::u16string_view valueName,
                            std::u16string_view data) {
    return WriteValue(subKey, valueName, REG_MULTI_SZ, data);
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
