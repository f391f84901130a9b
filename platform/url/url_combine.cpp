#include "platform/url/url_combine.h"

#include <optional>
#include <vector>

#include "platform/system/last_error.h"
#include "platform/url/url_escape.h"

namespace lumexo {
namespace {

// The five parts of a reference; an absent part differs from an empty one.
struct Reference {
    std::optional<std::u16string> scheme;
    std::optional<std::u16string> authority;
    std::u16string path;
    std::optional<std::u16string> query;
    std::optional<std::u16string> fragment;
};

bool IsSchemeChar(char16_t c, bool first) {
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

Reference Split(std::u16string_view text) {
    Reference ref;
    std::size_t colon = text.find(u':');
    std::size_t firstDelimiter = text.find_first_of(u"/?#");
    if (colon != std::u16string_view::npos && colon > 0 &&
        (firstDelimiter == std::u16string_view::npos || colon < firstDelimiter)) {
        bool valid = true;
        for (std::size_t i = 0; i < colon && valid; ++i)
            valid = IsSchemeChar(text[i], i == 0);
        if (valid) {
            ref.scheme = std::u16string(text.substr(0, colon));
            text.remove_prefix(colon + 1);
        }
    }
    if (std::size_t hash = text.find(u'#'); hash != std::u16string_view::npos) {
        ref.fragment = std::u16string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (std::size_t question = text.find(u'?'); question != std::u16string_view::npos) {
        ref.query = std::u16string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.starts_with(u"//")) {
        text.remove_prefix(2);
        std::size_t slash = text.find(u'/');
        ref.authority = std::u16string(text.substr(0, slash));
        text = slash == std::u16string_view::npos ? std::u16string_view() : text.substr(slash);
    }
    ref.path = std::u16string(text);
    return ref;
}

std::u16string RemoveDotSegments(std::u16string_view input) {
    std::vector<std::u16string_view> output;
    bool absolute = input.starts_with(u'/');
    bool trailingSlash = false;
    std::size_t start = absolute ? 1 : 0;
    while (start <= input.size()) {
        std::size_t slash = input.find(u'/', start);
        std::size_t end = slash == std::u16string_view::npos ? input.size() : slash;
        std::u16string_view segment = input.substr(start, end - start);
        bool last = slash == std::u16string_view::npos;
        if (segment == u".") {
            trailingSlash = true;
        } else if (segment == u"..") {
            if (!output.empty())
                output.pop_back();
            trailingSlash = true;
        } else {
            output.push_back(segment);
            trailingSlash = false;
        }
        if (last)
            break;
        start = slash + 1;
    }
    std::u16string result = absolute ? u"/" : u"";
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i > 0)
            result += u'/';
        result += output[i];
    }
    if (trailingSlash && !output.empty() && !output.back().empty())
        result += u'/';
    return result;
}

std::u16string Merge(const Reference& base, std::u16string_view relativePath) {
    if (base.authority && base.path.empty())
        return u"/" + std::u16string(relativePath);
    std::size_t slash = base.path.rfind(u'/');
    if (slash == std::u16string::npos)
        return std::u16string(relativePath);
    return base.path.substr(0, slash + 1) + std::u16string(relativePath);
}

std::u16string Recompose(const Reference& ref) {
    std::u16string out;
    if (ref.scheme)
        out += *ref.scheme + u":";
    if (ref.authority)
        out += u"//" + *ref.authority;
    out += ref.path;
    if (ref.query)
        out += u"?" + *ref.query;
    if (ref.fragment)
        out += u"#" + *ref.fragment;
    return out;
}

}  // namespace

bool InternetCombineUrl(std::u16string_view baseUrl,
                        std::u16string_view relativeUrl,
                        std::u16string& combined,
                        DWORD* capacity,
                        DWORD flags) {
    Reference base = Split(baseUrl);
    if (!base.scheme) {
        SetLastError(static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
        return false;
    }
    Reference rel = Split(relativeUrl);
    Reference target;
    if (rel.scheme) {
        target = rel;
        target.path = RemoveDotSegments(rel.path);
    } else {
        target.scheme = base.scheme;
        if (rel.authority) {
            target.authority = rel.authority;
            target.path = RemoveDotSegments(rel.path);
            target.query = rel.query;
        } else {
            target.authority = base.authority;
            if (rel.path.empty()) {
                target.path = base.path;
                target.query = rel.query ? rel.query : base.query;
            } else {
                std::u16string merged =
                    rel.path.starts_with(u'/') ? rel.path : Merge(base, rel.path);
                target.path = RemoveDotSegments(merged);
                target.query = rel.query;
            }
        }
        target.fragment = rel.fragment;
    }
    std::u16string result = Recompose(target);
    if (flags & ICU_DECODE)
        result = inet::PercentDecode(result);
    else if (!(flags & ICU_NO_ENCODE))
        result = inet::PercentEncodeUnsafe(result);
    if (capacity) {
        if (result.size() + 1 > *capacity) {
            *capacity = static_cast<DWORD>(result.size() + 1);
            SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            return false;
        }
        *capacity = static_cast<DWORD>(result.size());
    }
    combined = std::move(result);
    return true;
}

}  // namespace lumexo
