#pragma once
// Making a relative URL absolute against a base (InternetCombineUrl).

#include <string>
#include <string_view>

#include "platform/url/inet_types.h"

namespace lumexo {

// Resolves `relativeUrl` against `baseUrl` by the standard reference resolution: a relative
// URL with a scheme of its own stands alone, "//host/..." keeps the base's scheme, "/path"
// keeps its authority, other paths are merged with the base path, and "." and ".." segments
// are removed. A base without a scheme fails with ERROR_INTERNET_INVALID_URL.
//
// Flags: ICU_NO_ENCODE keeps the text as given; without it, characters that cannot appear in a
// URL (spaces, controls, non-ASCII, " < > \ ^ ` { | }) are percent-escaped. ICU_DECODE decodes
// escapes instead.
//
// `capacity` is the size of the caller's buffer in characters with the terminator. When the
// result does not fit, the call fails with ERROR_INSUFFICIENT_BUFFER and `*capacity` is set to
// the size needed (terminator included); on success `*capacity` is the result's length.
bool InternetCombineUrl(std::u16string_view baseUrl,
                        std::u16string_view relativeUrl,
                        std::u16string& combined,
                        DWORD* capacity,
                        DWORD flags);

}  // namespace lumexo
