#pragma once
// Where option values live in the registry: one value per option under the container's
// sub-key, below the per-user root (HKEY_CURRENT_USER, or the browser's writable key in
// Protected Mode). Failures to write are not reported to the user; they still answer false.

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace lumexo {

enum class OptionKeyAccess {
    kRead,   // an existing key, for queries
    kWrite,  // created when missing, for setting values
};

// Opens `subKey` below the per-user root for a run of reads or writes, so that a page's
// options share one open key instead of resolving the root for every value. An empty key when
// it cannot be opened; `status`, when given, receives the registry's answer.
[[nodiscard]] ScopedHKey OpenOptionKey(std::u16string_view subKey,
                                       OptionKeyAccess access,
                                       LSTATUS* status = nullptr);

enum class RegistryReadSize {
    kFixed,     // the value must fit the first 260-character buffer
    kGrowable,  // a larger value is read again into a buffer of the size the registry reports
};

// The stored characters (the registry type is not checked; an odd last byte is dropped), or
// nothing when the key (null for one that could not be opened) or value is missing or the read
// fails. The key needs KEY_QUERY_VALUE.
std::optional<std::u16string> ReadOptionData(HKEY key,
                                             std::u16string_view valueName,
                                             RegistryReadSize size);
// The same below the per-user root, opening `subKey` for this one read.
std::optional<std::u16string> ReadOptionData(std::u16string_view subKey,
                                             std::u16string_view valueName,
                                             RegistryReadSize size);
// The characters up to the first NUL of ReadOptionData.
std::optional<std::u16string> ReadOptionText(HKEY key,
                                             std::u16string_view valueName,
                                             RegistryReadSize size);

// Writes `text` as REG_SZ (the terminator added) or `data` as REG_MULTI_SZ (terminators
// included by the caller); the byte count is characters x 2. False for a null key or a failed
// write; the key needs KEY_SET_VALUE.
[[nodiscard]] bool WriteOptionText(HKEY key,
                                   std::u16string_view valueName,
                                   std::u16string_view text);
[[nodiscard]] bool WriteOptionMultiString(HKEY key,
                                          std::u16string_view valueName,
                                          std::u16string_view data);

// The "%lf" scan of a text: leading white space skipped, then the longest floating-point
// number; nothing when there is none.
std::optional<double> ScanDouble(std::u16string_view text);

}  // namespace lumexo
