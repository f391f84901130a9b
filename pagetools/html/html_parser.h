#pragma once
// The toolbar's reader of HTML pages: which URLs a page refers to, as a tree of URL nodes, and
// what its visible text is. It reads an HTML string through its off-screen document, or the
// live document of a browser with all its frames.
//
// Called on the thread that created the parser (the band's user-interface thread).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pagetools/html/ms_html_loader.h"
#include "pagetools/html/script_url_scanner.h"
#include "pagetools/html/url_node.h"

namespace lumexo {

class DocumentHostI;

class HtmlParserI {
  public:
    // Closes the off-screen document.
    virtual ~HtmlParserI() = default;
    // Creates and starts the off-screen document. False when that fails; the owner then
    // deletes the parser.
    [[nodiscard]] virtual bool InitParser() = 0;
    // One integer setting, 10000 at construction; no operation of the reader uses it.
    virtual void SetIntegerSetting(int value) = 0;
    // Loads `html` into the off-screen document. With `root`, builds a tree whose root is a
    // kind-0 node for `url` with the page's URLs below it, made absolute against `url`; with
    // `text`, the body's inner text (null when there is none). Either may be null. An empty
    // `url` means there is none. False when the HTML cannot be loaded or there is no document.
    [[nodiscard]] virtual bool ParseHtml(std::u16string_view url,
                                         std::u16string_view html,
                                         std::unique_ptr<UrlNode>* root,
                                         std::optional<std::u16string>* text) = 0;
    // The same for the live document of a browser and its frames (each frame's tree a kind-3
    // child of the root; texts joined with a space); with `root`, the page's HTML is also
    // scanned for embed and script URLs. False when the browser has no document.
    [[nodiscard]] virtual bool ParseBrowser(DocumentHostI* browser,
                                            std::unique_ptr<UrlNode>* root,
                                            std::optional<std::u16string>* text) = 0;
};

class HtmlParserC final : public HtmlParserI {
  public:
    // The maker's web host; pages under it are not scanned for script and embed URLs.
    static constexpr std::u16string_view kDefaultMakerHost = u"www.orvane.com";

    explicit HtmlParserC(MsHtmlLoaderC::MessagePump pump = {});
    ~HtmlParserC() override;

    [[nodiscard]] bool InitParser() override;
    void SetIntegerSetting(int value) override { m_integerSetting = value; }
    [[nodiscard]] bool ParseHtml(std::u16string_view url,
                                 std::u16string_view html,
                                 std::unique_ptr<UrlNode>* root,
                                 std::optional<std::u16string>* text) override;
    [[nodiscard]] bool ParseBrowser(DocumentHostI* browser,
                                    std::unique_ptr<UrlNode>* root,
                                    std::optional<std::u16string>* text) override;

    int IntegerSetting() const { return m_integerSetting; }
    void SetMakerHost(std::u16string_view host) { m_makerHost = host; }

  private:
    // One browser or frame: its tree (when `root` is given), its text and its HTML with those
    // of its frames appended.
    [[nodiscard]] bool ParseBrowserInto(DocumentHostI* browser,
                                        std::uint32_t rootKind,
                                        std::unique_ptr<UrlNode>* root,
                                        std::optional<std::u16string>* text,
                                        std::optional<std::u16string>* html,
                                        int frameDepth);

    std::unique_ptr<MsHtmlLoaderC> m_loader;
    std::unique_ptr<ScriptUrlScannerC> m_scanner;
    int m_integerSetting = 10000;
    std::u16string m_makerHost{kDefaultMakerHost};
};

}  // namespace lumexo
