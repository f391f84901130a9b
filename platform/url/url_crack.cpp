#include "platform/url/url_crack.h"

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/url/url_escape.h"

namespace lumexo {
namespace inet {
namespace {

bool IsSchemeChar(char16_t c, bool first) {
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

bool EndsWithModuleName(std::u16string_view piece) {
    if (piece.size() < 4)
        return false;
    std::u16string tail = AsciiLower(piece.substr(piece.size() - 4));
    return tail == u".dll" || tail == u".exe";
}

INTERNET_PORT DefaultPort(INTERNET_SCHEME scheme) {
    switch (scheme) {
        case INTERNET_SCHEME_HTTP:
            return INTERNET_DEFAULT_HTTP_PORT;
        case INTERNET_SCHEME_HTTPS:
            return INTERNET_DEFAULT_HTTPS_PORT;
        case INTERNET_SCHEME_FTP:
            return 21;
        default:
            return INTERNET_INVALID_PORT_NUMBER;
    }
}

// Splits "path?query#fragment" at the first "?" or "#".
void SplitExtraInfo(std::u16string_view rest, CrackedUrl& out) {
    std::size_t cut = rest.find_first_of(u"?#");
    out.path = std::u16string(rest.substr(0, cut));
    if (cut != std::u16string_view::npos)
        out.extraInfo = std::u16string(rest.substr(cut));
}

// "user:password@host:port"; false for a port that is not a number in range.
bool SplitAuthority(std::u16string_view authority, CrackedUrl& out) {
    std::size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) {
        std::u16string_view userInfo = authority.substr(0, at);
        std::size_t colon = userInfo.find(u':');
        out.userName = std::u16string(userInfo.substr(0, colon));
        if (colon != std::u16string_view::npos)
            out.password = std::u16string(userInfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    std::size_t colon = authority.rfind(u':');
    // A bracketed IPv6 literal keeps its colons.
    std::size_t bracket = authority.rfind(u']');
    if (colon != std::u16string_view::npos &&
        (bracket == std::u16string_view::npos || colon > bracket)) {
        std::u16string_view portText = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        if (!portText.empty()) {
            unsigned value = 0;
            for (char16_t c : portText) {
                if (c < u'0' || c > u'9')
                    return false;
                value = value * 10 + (c - u'0');
                if (value > 65535)
                    return false;
            }
            out.port = static_cast<INTERNET_PORT>(value);
            out.portGiven = true;
        }
    }
    out.host = std::u16string(authority);
    return true;
}

void CrackResUrl(std::u16string_view rest, CrackedUrl& out) {
    // rest is what follows "res://": the module path, "/", the resource path.
    std::size_t moduleEnd = std::u16string_view::npos;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t slash = rest.find(u'/', start);
        std::size_t end = slash == std::u16string_view::npos ? rest.size() : slash;
        if (end > start && EndsWithModuleName(rest.substr(start, end - start))) {
            moduleEnd = end;
            break;
        }
        if (slash == std::u16string_view::npos)
            break;
        start = slash + 1;
    }
    if (moduleEnd == std::u16string_view::npos) {
        std::size_t last = rest.rfind(u'/');
        moduleEnd = last == std::u16string_view::npos ? rest.size() : last;
    }
    out.hasAuthority = true;
    out.host = std::u16string(rest.substr(0, moduleEnd));
    SplitExtraInfo(rest.substr(moduleEnd), out);
}

void SetError(LSTATUS* out, LSTATUS error) {
    if (out)
        *out = error;
}

}  // namespace

INTERNET_SCHEME SchemeOfText(std::u16string_view lowerScheme) {
    struct {
        std::u16string_view text;
        INTERNET_SCHEME scheme;
    } static constexpr kSchemes[] = {
        {u"http", INTERNET_SCHEME_HTTP},         {u"https", INTERNET_SCHEME_HTTPS},
        {u"file", INTERNET_SCHEME_FILE},         {u"res", INTERNET_SCHEME_RES},
        {u"ftp", INTERNET_SCHEME_FTP},           {u"gopher", INTERNET_SCHEME_GOPHER},
        {u"news", INTERNET_SCHEME_NEWS},         {u"mailto", INTERNET_SCHEME_MAILTO},
        {u"socks", INTERNET_SCHEME_SOCKS},       {u"javascript", INTERNET_SCHEME_JAVASCRIPT},
        {u"vbscript", INTERNET_SCHEME_VBSCRIPT},
    };
    for (const auto& entry : kSchemes) {
        if (entry.text == lowerScheme)
            return entry.scheme;
    }
    return INTERNET_SCHEME_UNKNOWN;
}

std::optional<CrackedUrl> CrackUrl(std::u16string_view url, LSTATUS* error) {
    std::size_t colon = url.find(u':');
    if (colon == std::u16string_view::npos || colon == 0) {
        SetError(error, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0)) {
            SetError(error, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
            return std::nullopt;
        }
    }
    CrackedUrl out;
    out.schemeText = AsciiLower(url.substr(0, colon));
    out.scheme = SchemeOfText(out.schemeText);
    std::u16string_view rest = url.substr(colon + 1);
    const bool slashes = rest.starts_with(u"//");

    if (out.scheme == INTERNET_SCHEME_RES) {
        if (!slashes) {
            SetError(error, ERROR_INTERNET_INVALID_URL);
            return std::nullopt;
        }
        CrackResUrl(rest.substr(2), out);
        return out;
    }
    if (!slashes) {
        if (out.scheme == INTERNET_SCHEME_HTTP || out.scheme == INTERNET_SCHEME_HTTPS) {
            SetError(error, ERROR_INTERNET_INVALID_URL);
            return std::nullopt;
        }
        SplitExtraInfo(rest, out);
        return out;
    }
    rest.remove_prefix(2);
    std::size_t authorityEnd = rest.find_first_of(u"/?#");
    if (authorityEnd == std::u16string_view::npos)
        authorityEnd = rest.size();
    out.hasAuthority = true;
    if (!SplitAuthority(rest.substr(0, authorityEnd), out)) {
        SetError(error, ERROR_INTERNET_INVALID_URL);
        return std::nullopt;
    }
    if (!out.portGiven)
        out.port = DefaultPort(out.scheme);
    if ((out.scheme == INTERNET_SCHEME_HTTP || out.scheme == INTERNET_SCHEME_HTTPS) &&
        out.host.empty()) {
        SetError(error, ERROR_INTERNET_INVALID_URL);
        return std::nullopt;
    }
    SplitExtraInfo(rest.substr(authorityEnd), out);
    return out;
}

}  // namespace inet

namespace {

// Stores a wanted part, decoded when asked; false when it exceeds the offered capacity.
bool Deliver(const std::u16string& part, DWORD capacity, DWORD flags, std::u16string& target) {
    if (capacity == 0) {
        target.clear();
        return true;
    }
    std::u16string value = (flags & ICU_DECODE) ? inet::PercentDecode(part) : part;
    if (value.size() + 1 > capacity)
        return false;
    target = std::move(value);
    return true;
}

}  // namespace

bool InternetCrackUrl(std::u16string_view url,
                      DWORD flags,
                      URL_COMPONENTS& components,
                      LSTATUS* error) {
    LSTATUS status = ERROR_SUCCESS;
    std::optional<inet::CrackedUrl> cracked = inet::CrackUrl(url, &status);
    if (!cracked) {
        if (error)
            *error = status;
        SetLastError(static_cast<DWORD>(status));
        return false;
    }
    std::u16string path = cracked->path;
    if (components.dwExtraInfoLength == 0)
        path += cracked->extraInfo;
    components.nScheme = cracked->scheme;
    components.nPort = cracked->port;
    bool fits =
        Deliver(cracked->schemeText, components.dwSchemeLength, 0, components.scheme) &&
        Deliver(cracked->host, components.dwHostNameLength, flags, components.hostName) &&
        Deliver(cracked->userName, components.dwUserNameLength, flags, components.userName) &&
        Deliver(cracked->password, components.dwPasswordLength, flags, components.password) &&
        Deliver(path, components.dwUrlPathLength, flags, components.urlPath) &&
        Deliver(cracked->extraInfo, components.dwExtraInfoLength, flags, components.extraInfo);
    if (!fits) {
        if (error)
            *error = ERROR_INSUFFICIENT_BUFFER;
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return false;
    }
    if (error)
        *error = ERROR_SUCCESS;
    return true;
}

}  // namespace lumexo
