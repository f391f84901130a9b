#pragma once
// Key paths: "\"-separated names below a key.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo::registry_internal {

// The longest key name and value name the registry accepts, in UTF-16 code units.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// Splits a subkey path into its names. An empty path has none. A path that begins with "\",
// holds an empty name ("a\\b") or a name longer than kMaxKeyNameLength is invalid
// (ERROR_INVALID_PARAMETER). One trailing "\" is accepted, as callers often write
// "Software\Product\".
LSTATUS SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>* names);

// `base` and `names` joined with "\" (base may be empty).
std::u16string JoinKeyPath(std::u16string_view base, const std::vector<std::u16string>& names);
std::u16string JoinKeyPath(std::u16string_view base, const std::vector<std::u16string_view>& names);

// True when `path` is `ancestor` or lies below it, names compared without case.
bool IsAtOrBelow(std::u16string_view path, std::u16string_view ancestor);

}  // namespace lumexo::registry_internal
