#pragma once
// Making a relative URL absolute against a base (InternetCombineUrl), and the same for many
// references against one base (UrlCombiner), which splits the base once.

#include <optional>
#include <string>
#include <string_view>

#include "platform/url/inet_types.h"

namespace lumexo {

// The five parts of a URL reference as views into its text; an absent part differs from an
// empty one.
struct UrlReferenceParts {
    std::optional<std::u16string_view> scheme;
    std::optional<std::u16string_view> authority;
    std::u16string_view path;
    std::optional<std::u16string_view> query;
    std::optional<std::u16string_view> fragment;
};

// A base URL split into its parts once, against which references are made absolute by the
// standard reference resolution: a reference with a scheme of its own stands alone,
// "//host/..." keeps the base's scheme, "/path" keeps its authority, other paths are merged
// with the base path, and "." and ".." segments are removed. The text is kept as given.
//
// The combiner borrows the base's text: it must outlive the combiner. Combining is const and
// allocates nothing beyond the growth of the caller's string, so one combiner serves all the
// links of a page.
class UrlCombiner {
  public:
    explicit UrlCombiner(std::u16string_view baseUrl);

    // Whether the base has a scheme; a base without one combines with nothing.
    bool HasScheme() const { return m_base.scheme.has_value(); }

    // Writes the absolute form of `relativeUrl` into `combined` (its old content replaced, its
    // memory reused). False, with `combined` untouched, when the base has no scheme.
    [[nodiscard]] bool Combine(std::u16string_view relativeUrl, std::u16string& combined) const;

  private:
    UrlReferenceParts m_base;
};

// Resolves `relativeUrl` against `baseUrl` as UrlCombiner does. A base without a scheme fails
// with ERROR_INTERNET_INVALID_URL.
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
