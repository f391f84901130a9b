#pragma once
// Splitting a URL into its parts (InternetCrackUrl).
//
// Hierarchical URLs ("scheme://user:password@host:port/path?query#fragment") are split as
// usual. Two schemes have parts of their own:
//   res   "res://<module path>/<resource>": the host is the module path, up to and including
//         the first "/"-separated piece that ends in ".dll" or ".exe" (any case), or, without
//         such a piece, everything up to the last "/". A POSIX module path keeps its leading
//         "/" ("res:///opt/x/Lumexo.dll/proxies.htm" gives host "/opt/x/Lumexo.dll" and path
//         "/proxies.htm"); a Windows-style one works too ("res://c:\x\a.dll/p.htm").
//   file  "file:///path" gives an empty host and the path "/path".
// Schemes the library does not know ("about:blank", "c:\dir\x.htm") crack as
// INTERNET_SCHEME_UNKNOWN: the scheme text, and everything after ":" as the path (or host
// and path when "//" follows).

#include <optional>
#include <string>
#include <string_view>

#include "platform/url/inet_types.h"

namespace lumexo {

// What to return and what was found. Each length field is the capacity, in characters with
// the terminator, that the caller offers for that part (the original's buffer lengths): 0
// leaves the part out, and a part that does not fit fails the call with
// ERROR_INSUFFICIENT_BUFFER. When the extra info (query and fragment) is not asked for, it
// stays at the end of the path.
struct URL_COMPONENTS {
    DWORD dwSchemeLength = 0;
    DWORD dwHostNameLength = 0;
    DWORD dwUserNameLength = 0;
    DWORD dwPasswordLength = 0;
    DWORD dwUrlPathLength = 0;
    DWORD dwExtraInfoLength = 0;

    INTERNET_SCHEME nScheme = INTERNET_SCHEME_DEFAULT;
    INTERNET_PORT nPort = 0;
    std::u16string scheme;
    std::u16string hostName;
    std::u16string userName;
    std::u16string password;
    std::u16string urlPath;
    std::u16string extraInfo;
};

// Splits `url`. Flags: ICU_DECODE decodes percent escapes in every returned part. False and
// the error (ERROR_INTERNET_UNRECOGNIZED_SCHEME for text without a scheme,
// ERROR_INTERNET_INVALID_URL for a malformed http/https URL or port,
// ERROR_INSUFFICIENT_BUFFER for a part over its capacity) in `error` and GetLastError().
bool InternetCrackUrl(std::u16string_view url,
                      DWORD flags,
                      URL_COMPONENTS& components,
                      LSTATUS* error = nullptr);

namespace inet {

// Every part of a URL, undecoded, without capacities; the library's own use.
struct CrackedUrl {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    std::u16string schemeText;  // lower case
    bool hasAuthority = false;
    std::u16string userName;
    std::u16string password;
    std::u16string host;
    INTERNET_PORT port = 0;  // the default port of the scheme when the URL names none
    bool portGiven = false;
    std::u16string path;       // without query and fragment
    std::u16string extraInfo;  // "?query#fragment", either part possibly absent
};

// Nothing when the URL cannot be split (`error` tells why).
std::optional<CrackedUrl> CrackUrl(std::u16string_view url, LSTATUS* error = nullptr);

INTERNET_SCHEME SchemeOfText(std::u16string_view lowerScheme);

}  // namespace inet
}  // namespace lumexo
