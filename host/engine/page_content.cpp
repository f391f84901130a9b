#include "host/engine/page_content.h"

#include <algorithm>
#include <cctype>

#include "platform/base/text.h"

namespace lumexo::host {
namespace {

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int follow = 0;
        if (lead < 0x80)
            follow = 0;
        else if ((lead >> 5) == 0x6)
            follow = 1;
        else if ((lead >> 4) == 0xE)
            follow = 2;
        else if ((lead >> 3) == 0x1E)
            follow = 3;
        else
            return false;
        if (i + follow >= bytes.size() && follow > 0)
            return false;
        for (int k = 1; k <= follow; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// The charset named by a meta element in the first bytes of a page, or "".
std::string MetaCharset(std::string_view bytes) {
    const std::string head = AsciiLower(bytes.substr(0, 2048));
    const std::size_t at = head.find("charset=");
    if (at == std::string::npos || head.rfind("<meta", at) == std::string::npos)
        return "";
    std::size_t start = at + 8;
    while (start < head.size() && (head[start] == '"' || head[start] == '\''))
        ++start;
    std::size_t end = start;
    while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) ||
                                 head[end] == '-' || head[end] == '_'))
        ++end;
    return head.substr(start, end - start);
}

std::u16string Decode(const std::string& bytes, const std::string& charset) {
    std::string name = charset.empty() ? MetaCharset(bytes) : charset;
    if (name == "utf-8" || name == "utf8")
        return Utf8ToUtf16(bytes);
    if (name == "iso-8859-1" || name == "windows-1252" || name == "latin1" || name == "us-ascii" ||
        name == "ascii")
        return AnsiToUtf16(bytes);
    return IsValidUtf8(bytes) ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
}

// The notice a cut page begins with.
std::u16string TruncationNotice() {
    return u"<p id=\"page-truncated\" style=\"background:#ffffe1;border:1px solid #808080;"
           u"padding:4px\">This page is longer than " +
           U16(std::to_string(kMostBodyBytes / (1024 * 1024))) + u" MB. Only its first " +
           U16(std::to_string(kMostBodyBytes / (1024 * 1024))) + u" MB are shown.</p>";
}

// A body cut at a byte count may end inside a UTF-8 sequence: those trailing bytes are dropped,
// so that the cut does not make the whole page fail the UTF-8 check.
std::string_view WithoutPartialCharacter(std::string_view bytes) {
    std::size_t tail = 0;
    while (tail < 3 && tail < bytes.size() &&
           (static_cast<unsigned char>(bytes[bytes.size() - 1 - tail]) & 0xC0) == 0x80)
        ++tail;
    if (tail < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - tail]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > tail + 1)
            return bytes.substr(0, bytes.size() - 1 - tail);
    }
    return bytes;
}

}  // namespace

std::u16string EscapeHtml(std::u16string_view text) {
    return EscapeMarkup(text, EscapeApostrophe::kNo);
}

std::u16string PageHtmlOf(const LoadResult& result) {
    const std::string& type = result.contentType;
    if (type.starts_with("image/"))
        return u"<html><head><title>" + EscapeHtml(result.url) +
               u"</title></head><body><img src=\"" + EscapeHtml(result.url) + u"\"></body></html>";
    std::u16string text =
        result.truncated ? Decode(std::string(WithoutPartialCharacter(result.body)), result.charset)
                         : Decode(result.body, result.charset);
    if (result.truncated) {
        // Placed first, it starts the body whatever the page's own first markup, and stays
        // visible however the cut page ends (inside a comment or an unclosed element).
        text.insert(0, TruncationNotice());
    }
    bool html = type == "text/html" || type == "application/xhtml+xml";
    if (type.empty()) {
        // No type: a page that begins like markup is taken for HTML.
        auto first = std::find_if(text.begin(), text.end(), [](char16_t c) {
            return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != 0xFEFF;
        });
        html = first != text.end() && *first == u'<';
    }
    if (html)
        return text;
    return u"<html><body><pre>" + EscapeHtml(text) + u"</pre></body></html>";
}

bool IsDownload(const LoadResult& result) {
    const std::string& type = result.contentType;
    return type.starts_with("application/") && type != "application/xhtml+xml" &&
           type != "application/xml" && type != "application/javascript" &&
           type != "application/json";
}

std::u16string ErrorPageHtml(std::u16string_view url, std::u16string_view reason) {
    return u"<html><head><title>Cannot display the page</title></head><body>"
           u"<h1>The page cannot be displayed</h1><p id=\"error-url\">" +
           EscapeHtml(url) + u"</p><p id=\"error-reason\">" + EscapeHtml(reason) +
           u"</p></body></html>";
}

}  // namespace lumexo::host
