#include "platform/url/url_combine.h"

#include "platform/system/last_error.h"
#include "platform/url/url_escape.h"

namespace lumexo {
namespace {

bool IsSchemeChar(char16_t c, bool first) {
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

std::size_t Find(std::u16string_view text, char16_t c) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return std::u16string_view::npos;
}

// Splits a reference in one pass over each part (links are split one by one, many per page).
UrlReferenceParts Split(std::u16string_view text) {
    UrlReferenceParts ref;
    // A scheme is what comes before the first ":" when only scheme characters do (so a "/",
    // "?" or "#" before it means there is none).
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u':') {
            if (i > 0) {
                ref.scheme = text.substr(0, i);
                text.remove_prefix(i + 1);
            }
            break;
        }
        if (!IsSchemeChar(text[i], i == 0))
            break;
    }
    // The query runs from the first "?" to the first "#" after it; the fragment from the first
    // "#" to the end.
    std::size_t mark = 0;
    while (mark < text.size() && text[mark] != u'?' && text[mark] != u'#')
        ++mark;
    if (mark < text.size()) {
        std::u16string_view tail = text.substr(mark + 1);
        if (text[mark] == u'?') {
            std::size_t hash = Find(tail, u'#');
            ref.query = tail.substr(0, hash);
            if (hash != std::u16string_view::npos)
                ref.fragment = tail.substr(hash + 1);
        } else {
            ref.fragment = tail;
        }
        text = text.substr(0, mark);
    }
    if (text.starts_with(u"//")) {
        text.remove_prefix(2);
        std::size_t slash = Find(text, u'/');
        ref.authority = text.substr(0, slash);
        text = slash == std::u16string_view::npos ? std::u16string_view() : text.substr(slash);
    }
    ref.path = text;
    return ref;
}

// Writes a path without its "." and ".." segments at the end of a string, segment by segment:
// a ".." takes back the last segment written, which lies after the last "/" written.
class DotFreePathWriter {
  public:
    DotFreePathWriter(std::u16string& out, bool absolute) : m_out(out) {
        if (absolute)
            m_out += u'/';
        m_start = m_out.size();
    }

    // Each piece between slashes of `text` (at least one, empty for empty text).
    void Segments(std::u16string_view text) {
        for (;;) {
            std::size_t slash = text.find(u'/');
            Segment(text.substr(0, slash));
            if (slash == std::u16string_view::npos)
                return;
            text.remove_prefix(slash + 1);
        }
    }

    // A path that ended in "." or ".." ends in a slash, unless nothing (or an empty segment)
    // is left before it.
    void Finish() {
        if (!m_trailingSlash || m_count == 0)
            return;
        const bool lastEmpty = m_count == 1 ? m_out.size() == m_start : m_out.back() == u'/';
        if (!lastEmpty)
            m_out += u'/';
    }

  private:
    void Segment(std::u16string_view segment) {
        if (segment == u".") {
            m_trailingSlash = true;
            return;
        }
        if (segment == u"..") {
            if (m_count == 1)
                m_out.resize(m_start);
            else if (m_count > 1)
                m_out.resize(m_out.rfind(u'/'));
            if (m_count > 0)
                --m_count;
            m_trailingSlash = true;
            return;
        }
        if (m_count > 0)
            m_out += u'/';
        m_out += segment;
        ++m_count;
        m_trailingSlash = false;
    }

    std::u16string& m_out;
    std::size_t m_start = 0;  // where the first segment begins
    std::size_t m_count = 0;  // segments written
    bool m_trailingSlash = false;
};

// Appends the path `head` + `tail` without dot segments. `head` is empty or ends with "/", so
// no segment spans the two: the merged path need not be put together first.
void AppendWithoutDotSegments(std::u16string& out,
                              std::u16string_view head,
                              std::u16string_view tail) {
    const bool absolute = head.empty() ? tail.starts_with(u'/') : head.starts_with(u'/');
    DotFreePathWriter writer(out, absolute);
    if (head.empty()) {
        writer.Segments(absolute ? tail.substr(1) : tail);
    } else {
        std::u16string_view headSegments = absolute ? head.substr(1) : head;
        if (!headSegments.empty())
            writer.Segments(headSegments.substr(0, headSegments.size() - 1));
        writer.Segments(tail);
    }
    writer.Finish();
}

}  // namespace

UrlCombiner::UrlCombiner(std::u16string_view baseUrl) : m_base(Split(baseUrl)) {}

bool UrlCombiner::Combine(std::u16string_view relativeUrl, std::u16string& combined) const {
    if (!m_base.scheme)
        return false;
    const UrlReferenceParts rel = Split(relativeUrl);
    combined.clear();
    combined.reserve(m_base.scheme->size() + relativeUrl.size() + 4 +
                     (m_base.authority ? m_base.authority->size() : 0) + m_base.path.size());
    std::optional<std::u16string_view> query;
    if (rel.scheme) {
        combined.append(*rel.scheme).append(1, u':');
        if (rel.authority)
            combined.append(u"//").append(*rel.authority);
        AppendWithoutDotSegments(combined, {}, rel.path);
        query = rel.query;
    } else {
        combined.append(*m_base.scheme).append(1, u':');
        if (rel.authority) {
            combined.append(u"//").append(*rel.authority);
            AppendWithoutDotSegments(combined, {}, rel.path);
            query = rel.query;
        } else {
            if (m_base.authority)
                combined.append(u"//").append(*m_base.authority);
            if (rel.path.empty()) {
                combined.append(m_base.path);
                query = rel.query ? rel.query : m_base.query;
            } else {
                // The reference's path replaces the base path's last segment; a base of an
                // authority alone has the path "/".
                std::u16string_view head;
                if (!rel.path.starts_with(u'/')) {
                    if (m_base.authority && m_base.path.empty())
                        head = u"/";
                    else if (std::size_t slash = m_base.path.rfind(u'/');
                             slash != std::u16string_view::npos)
                        head = m_base.path.substr(0, slash + 1);
                }
                AppendWithoutDotSegments(combined, head, rel.path);
                query = rel.query;
            }
        }
    }
    if (query)
        combined.append(1, u'?').append(*query);
    if (rel.fragment)
        combined.append(1, u'#').append(*rel.fragment);
    return true;
}

bool InternetCombineUrl(std::u16string_view baseUrl,
                        std::u16string_view relativeUrl,
                        std::u16string& combined,
                        DWORD* capacity,
                        DWORD flags) {
    std::u16string result;
    if (!UrlCombiner(baseUrl).Combine(relativeUrl, result)) {
        SetLastError(static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
        return false;
    }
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
