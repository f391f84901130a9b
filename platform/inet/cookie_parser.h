#pragma once
// Cookie text: the data of a Set-Cookie header or of InternetSetCookie, and cookie dates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo::inet {

struct ParsedCookie {
    std::u16string name;  // empty for data without "=": then the whole first piece is the value
    std::u16string value;
    std::optional<std::int64_t> expiresUnixSeconds;  // from "expires"
    std::optional<std::int64_t> maxAgeSeconds;       // from "max-age"; wins over "expires"
    std::optional<std::u16string> domain;            // as given, leading "." removed, lower case
    std::optional<std::u16string> path;              // only a value starting with "/"
    bool secure = false;
    bool httpOnly = false;
};

// Parses "name=value; attribute=value; flag". Name and value are trimmed of spaces and tabs;
// attribute names compare without case; unknown attributes and malformed values are ignored,
// as browsers do. Nothing for data whose name and value are both empty.
std::optional<ParsedCookie> ParseCookieData(std::u16string_view data);

// A cookie date in any of the forms servers send ("Thu, 01-Jan-1970 00:00:00 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", ...): the time, day, month
// and year tokens found in any order; two-digit years 70-99 are 19xx, 00-69 20xx. Unix
// seconds, or nothing when a part is missing or out of range.
std::optional<std::int64_t> ParseCookieDate(std::u16string_view text);

}  // namespace lumexo::inet
