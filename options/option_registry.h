#pragma once
// Where option values live in the registry: one value per option under the container's
// sub-key, below the per-user root (HKEY_CURRENT_USER, or the browser's writable key in
// Protected Mode). Failures to write are not reported to the user; they still answer false.

#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

enum class RegistryReadSize {
    kFixed,     // the value must fit the first 260-character buffer
    kGrowable,  // a larger value is read again into a buffer of the size the registry reports
};

// The stored characters (the registry type is not checked; an odd last byte is dropped), or
// nothing when the key or value is missing or the read fails.
std::optional<std::u16string> ReadOptionData(std::u16string_view subKey,
                                             std::u16string_view valueName,
                                             RegistryReadSize size);
// The characters up to the first NUL of ReadOptionData.
std::optional<std::u16string> ReadOptionText(std::u16string_view subKey,
                                             std::u16string_view valueName,
                                             RegistryReadSize size);

// Writes `text` as REG_SZ (the terminator added) or `data` as REG_MULTI_SZ (terminators
// included by the caller); the byte count is characters x 2.
bool WriteOptionText(std::u16string_view subKey,
                     std::u16string_view valueName,
                     std::u16string_view text);
bool WriteOptionMultiString(std::u16string_view subKey,
                            std::u16string_view valueName,
                            std::u16string_view data);

// The "%lf" scan of a text: leading white space skipped, then the longest floating-point
// number; nothing when there is none.
std::optional<double> ScanDouble(std::u16string_view text);

}  // namespace lumexo
