#pragma once
// What the layout engine asks of its host, on Qt: fonts (the page's names mapped to the fixed
// DejaVu families, so pages look the same everywhere), text, backgrounds, borders, list markers
// and images painted with a QPainter, the client area, the cursor, and the elements the
// browser makes itself (form controls and frames, see control_element.h).
// A draw call with no painter paints nothing: the view uses such a pass to learn where the
// controls are. User-interface thread only.

#include <litehtml.h>

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPainter;

namespace lumexo::host {

class PageImages;

class PageContainer final : public litehtml::document_container {
  public:
    struct Hooks {
        // The absolute form of a URL of the page.
        std::function<QString(const QString& url)> resolveUrl;
        // The visible part of the page, in page coordinates.
        std::function<QRect()> clientRect;
        std::function<void(const QString& cursor)> setCursor;
        // Makes the element the browser shows itself, or null for the engine's own.
        std::function<std::shared_ptr<litehtml::element>(
            const char* tag,
            const litehtml::string_map& attributes,
            const std::shared_ptr<litehtml::document>&)>
            createElement;
        // The text of the style sheet at an absolute URL (UTF-8): null while it loads, empty
        // when it cannot be loaded. Without this hook @import and linked sheets style nothing.
        std::function<std::optional<std::string>(const QString& url)> styleSheetText;
    };

    PageContainer(PageImages& images, Hooks hooks);
    ~PageContainer();

    // The painter of the draw calls that follow (null for a pass that paints nothing); clips
    // of elements with hidden overflow are applied to it.
    void SetPainter(QPainter* painter) { m_painter = painter; }
    // Starts a new round of style sheets (a build of the tree): each sheet is handed out once
    // per round, so that sheets importing each other end.
    void BeginStyleSheets() { m_sheetsThisRound.clear(); }

    // The painter of a draw call (the engine passes it as its device handle).
    static litehtml::uint_ptr Handle(QPainter* painter) {
        return reinterpret_cast<litehtml::uint_ptr>(painter);
    }

    // litehtml::document_container.
    litehtml::uint_ptr create_font(const char* faceName,
                                   int size,
                                   int weight,
                                   litehtml::font_style italic,
                                   unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const char* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc,
                   const char* text,
                   litehtml::uint_ptr font,
                   litehtml::web_color color,
                   const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const char* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const char* src, const char* baseurl, bool redrawOnReady) override;
    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc,
                      const litehtml::borders& borders,
                      const litehtml::position& drawPos,
                      bool root) override;
    void set_caption(const char* caption) override;
    void set_base_url(const char* baseUrl) override;
    void link(const std::shared_ptr<litehtml::document>& doc,
              const litehtml::element::ptr& el) override;
    void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
    void set_cursor(const char* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text,
                    const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos,
                  const litehtml::border_radiuses& radius,
                  bool validX,
                  bool validY) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(
        const char* tagName,
        const litehtml::string_map& attributes,
        const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    struct Font {
        QFont font;
        QFontMetrics metrics;
        unsigned int decoration;
        // The engine measures every word of the page on its own, and pages repeat their words
        // and spaces: each distinct text is shaped once per font.
        std::unordered_map<std::string, int, TextHash, std::equal_to<>> widths;
    };
    // `url` made absolute against `baseUrl` (a style sheet's own URL), or against the page's
    // base when `baseUrl` is empty.
    QString AbsoluteUrl(const QString& url, const std::string& baseUrl) const;
    QString ImageUrl(const char* src, const char* baseUrl) const;

    PageImages& m_images;
    Hooks m_hooks;
    std::vector<std::unique_ptr<Font>> m_fonts;
    QPainter* m_painter = nullptr;
    int m_clipDepth = 0;
    std::set<QString> m_sheetsThisRound;
};

// The family drawn for a CSS font-family list: the first name known, mapped onto the DejaVu
// families ("Arial" and sans-serif → "DejaVu Sans", "Times New Roman" and serif → "DejaVu
// Serif", "Courier New" and monospace → "DejaVu Sans Mono").
QString FamilyForFaceList(const QString& faces);

}  // namespace lumexo::host
