#include "pagetools/html/script_url_scanner.h"

#include "pagetools/html/url_node.h"

namespace lumexo {

namespace {

constexpr RegexOptions kAcrossLines =
    RegexOptions::kCaseInsensitive | RegexOptions::kDotMatchesNewline;

constexpr const char16_t* kEmbedPattern = u"<embed.+?</embed>";
constexpr const char16_t* kEmbedSourcePattern = u"src *= *((\\\".+?\\\")|('.+?')|(.+?( |>|$)))";
constexpr const char16_t* kCallPattern = u"\\.(navigate|open) *\\(.+?\\)";
constexpr const char16_t* kCallArgumentPattern = u"\\( *((\\\".+?\\\")|('.+?')|(.+?,))";

bool IsTrailingSyntax(char16_t c) {
    return c == u'"' || c == u' ' || c == u'>' || c == u'\r' || c == u'\n';
}

enum class Pass { kEmbed, kScript };

// The value of an inner match: the leading syntax ("src", spaces, "=", spaces; or "(" and
// spaces) and one opening double quote skipped, trailing quotes, spaces, ">" and line ends
// dropped. Single quotes stay.
std::u16string_view ValueOf(std::u16string_view match, Pass pass) {
    std::size_t start = 0;
    auto skipSpaces = [&] {
        while (start < match.size() && match[start] == u' ')
            ++start;
    };
    if (pass == Pass::kEmbed) {
        start = 3;  // "src", in any case
        skipSpaces();
        if (start < match.size() && match[start] == u'=')
            ++start;
        skipSpaces();
    } else {
        start = 1;  // "("
        skipSpaces();
    }
    if (start < match.size() && match[start] == u'"')
        ++start;
    std::size_t end = match.size();
    while (end > start && IsTrailingSyntax(match[end - 1]))
        --end;
    if (start >= end)
        return {};
    return match.substr(start, end - start);
}

}  // namespace

std::unique_ptr<ScriptUrlScannerC> ScriptUrlScannerC::Create() {
    auto embed = Regex::Compile(kEmbedPattern, kAcrossLines);
    auto embedSource = Regex::Compile(kEmbedSourcePattern, RegexOptions::kCaseInsensitive);
    auto call = Regex::Compile(kCallPattern, kAcrossLines);
    auto callArgument = Regex::Compile(kCallArgumentPattern, RegexOptions::kCaseInsensitive);
    if (!embed || !embedSource || !call || !callArgument)
        return nullptr;
    return std::unique_ptr<ScriptUrlScannerC>(new ScriptUrlScannerC(
        std::move(embed), std::move(embedSource), std::move(call), std::move(callArgument)));
}

ScriptUrlScannerC::ScriptUrlScannerC(std::unique_ptr<Regex> embed,
                                     std::unique_ptr<Regex> embedSource,
                                     std::unique_ptr<Regex> call,
                                     std::unique_ptr<Regex> callArgument)
    : m_embed(std::move(embed)),
      m_embedSource(std::move(embedSource)),
      m_call(std::move(call)),
      m_callArgument(std::move(callArgument)) {}

void ScriptUrlScannerC::Scan(std::u16string_view html,
                             std::u16string_view base,
                             std::u16string_view makerHost,
                             UrlNode& root) const {
    if (!makerHost.empty() && base.find(makerHost) != std::u16string_view::npos)
        return;

    LinkResolver resolver(base);
    // Embed pass.
    std::size_t position = 0;
    while (auto embed = m_embed->Find(html, position)) {
        std::u16string_view element = html.substr(embed->start, embed->end - embed->start);
        if (auto source = m_embedSource->Find(element)) {
            std::u16string_view value =
                ValueOf(element.substr(source->start, source->end - source->start), Pass::kEmbed);
            root.AppendChild(resolver.Resolve(kUrlNodeEmbed, value, InSelection::kNo));
        }
        position = embed->end;
    }

    // Script pass, from after the last embed element.
    while (auto call = m_call->Find(html, position)) {
        std::u16string_view text = html.substr(call->start, call->end - call->start);
        if (auto argument = m_callArgument->Find(text)) {
            std::u16string_view value = ValueOf(
                text.substr(argument->start, argument->end - argument->start), Pass::kScript);
            root.AppendChild(resolver.Resolve(kUrlNodePage, value, InSelection::kNo));
        }
        position = call->end;
    }
}

}  // namespace lumexo
