#pragma once
// AutoFill values: one REG_SZ value per form field name under the product key + "\AutoFill" in
// the product's registry root, written directly (the root is one this process may write). An
// empty text is no entry. Value names ignore letter case, so fields whose names differ only in
// case share one entry. User-interface thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace lumexo {

inline constexpr std::u16string_view kAutoFillSubKey = u"\\AutoFill";

// The AutoFill key below the product key.
std::u16string AutoFillKey(std::u16string_view productKey);

// The stored text for `name`: REG_SZ or REG_EXPAND_SZ (not expanded); empty for anything
// else, a missing value or a failure.
std::u16string ReadAutoFill(HKEY root, std::u16string_view productKey, std::u16string_view name);

// Stores `text` for `name`, creating the key when missing.
[[nodiscard]] bool WriteAutoFill(HKEY root,
                                 std::u16string_view productKey,
                                 std::u16string_view name,
                                 std::u16string_view text);

// Opens the key for writing and deletes the value of `name`. False only when the key cannot be
// opened; a value that was not there is no failure.
[[nodiscard]] bool DeleteAutoFill(HKEY root,
                                  std::u16string_view productKey,
                                  std::u16string_view name);

struct AutoFillEntry {
    std::u16string name;
    std::u16string text;
};

// The entries in the registry's value order, as the list editor shows them: the listing ends at
// the first value that cannot be read into a name of 259 characters and 4096 bytes of data.
std::vector<AutoFillEntry> ListAutoFill(HKEY root, std::u16string_view productKey);

}  // namespace lumexo
