#include "pagetools/html/html_parser.h"

#include "pagetools/html/page_element_walk.h"
#include "platform/base/trace_log.h"
#include "platform/html/document_host.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {

namespace {

// Frames inside frames: a page that frames itself must not make the reader loop forever.
constexpr int kMaxFrameDepth = 16;

// Appends `piece` to `joined`: a space between present pieces, nothing for a missing or empty
// one, no space before the first.
void JoinPiece(std::optional<std::u16string>& joined, const std::optional<std::u16string>& piece) {
    if (!piece || piece->empty())
        return;
    if (!joined || joined->empty()) {
        joined = piece;
        return;
    }
    *joined += u' ';
    *joined += *piece;
}

}  // namespace

HtmlParserC::HtmlParserC(MsHtmlLoaderC::MessagePump pump)
    : m_loader(std::make_unique<MsHtmlLoaderC>(std::move(pump))) {}

HtmlParserC::~HtmlParserC() {
    m_loader->CloseDocument();
}

bool HtmlParserC::InitParser() {
    if (!m_scanner)
        m_scanner = ScriptUrlScannerC::Create();
    return m_scanner && m_loader->Start();
}

bool HtmlParserC::ParseHtml(std::u16string_view url,
                            std::u16string_view html,
                            std::unique_ptr<UrlNode>* root,
                            std::optional<std::u16string>* text) {
    Trace(u"PARSING HTML: %s", url.empty() ? std::u16string_view(u"[NO URL]") : url);
    if (root)
        root->reset();
    if (text)
        text->reset();
    if (!m_loader->LoadHtml(html))
        return false;
    HtmlDocument* document = m_loader->GetDocument();
    if (!document)
        return false;
    if (root) {
        *root = std::make_unique<UrlNode>(kUrlNodePage, url, InSelection::kNo);
        WalkOffScreenElements(*document, url, **root);
    }
    if (text) {
        if (HtmlElement* body = document->Body(); body) {
            std::u16string inner = body->InnerText();
            if (!inner.empty())
                *text = std::move(inner);
        }
    }
    return true;
}

bool HtmlParserC::ParseBrowser(DocumentHostI* browser,
                               std::unique_ptr<UrlNode>* root,
                               std::optional<std::u16string>* text) {
    if (root)
        root->reset();
    if (text)
        text->reset();
    std::optional<std::u16string> html;
    return ParseBrowserInto(browser, kUrlNodePage, root, text, &html, 0);
}

bool HtmlParserC::ParseBrowserInto(DocumentHostI* browser,
                                   std::uint32_t rootKind,
                                   std::unique_ptr<UrlNode>* root,
                                   std::optional<std::u16string>* text,
                                   std::optional<std::u16string>* html,
                                   int frameDepth) {
    // 1. The browser's document and its URL.
    HtmlDocument* document = browser ? browser->GetDocument() : nullptr;
    if (!document)
        return false;
    const std::u16string url = document->Url();

    // 2. The root and the page's own elements.
    if (root) {
        *root = std::make_unique<UrlNode>(rootKind, url, InSelection::kNo);
        WalkLiveElements(*document, **root);
    }

    // 3. The page's own text and HTML come first...
    HtmlElement* body = document->Body();
    std::optional<std::u16string> joinedText;
    std::optional<std::u16string> joinedHtml;
    if (body) {
        JoinPiece(joinedText, body->InnerText());
        JoinPiece(joinedHtml, body->InnerHtml());
    }

    // 4. ...then each frame's, itself followed by its own frames'.
    if (frameDepth < kMaxFrameDepth) {
        for (DocumentHostI* frame : document->FrameHosts()) {
            std::unique_ptr<UrlNode> frameRoot;
            std::optional<std::u16string> frameText;
            std::optional<std::u16string> frameHtml;
            if (!ParseBrowserInto(frame, kUrlNodeFrame, root ? &frameRoot : nullptr, &frameText,
                                  &frameHtml, frameDepth + 1))
                continue;
            if (root && frameRoot)
                (*root)->AppendChild(std::move(frameRoot));
            JoinPiece(joinedText, frameText);
            JoinPiece(joinedHtml, frameHtml);
        }
    }

    // 5. Script and embed URLs of the joined HTML.
    if (root && joinedHtml && !joinedHtml->empty() && m_scanner)
        m_scanner->Scan(*joinedHtml, (*root)->url, m_makerHost, **root);

    if (text)
        *text = std::move(joinedText);
    if (html)
        *html = std::move(joinedHtml);
    return true;
}

}  // namespace lumexo
