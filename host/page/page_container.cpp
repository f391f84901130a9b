#include "host/page/page_container.h"

#include <QPainter>
#include <QPolygon>

#include "host/page/page_images.h"
#include "platform/base/text.h"
#include "platform/url/url_combine.h"

namespace lumexo::host {
namespace {

constexpr int kDefaultFontSize = 16;  // pixels: 12 points at 96 dots per inch
constexpr const char* kDefaultFontName = "Times New Roman";
// The longest URL a style sheet's link may make.
constexpr DWORD kLongestUrl = 4096;

QPainter* PainterOf(litehtml::uint_ptr hdc) {
    return reinterpret_cast<QPainter*>(hdc);
}

QColor ColorOf(const litehtml::web_color& color) {
    return QColor(color.red, color.green, color.blue, color.alpha);
}

QRect RectOf(const litehtml::position& pos) {
    return QRect(pos.x, pos.y, pos.width, pos.height);
}

// One side of a border as a trapezoid, so that corners meet on the diagonal.
void DrawSide(QPainter& painter,
              const QPolygon& shape,
              const litehtml::border& side,
              bool lightIsTop) {
    if (side.width <= 0 || side.style == litehtml::border_style_none ||
        side.style == litehtml::border_style_hidden)
        return;
    QColor color = ColorOf(side.color);
    switch (side.style) {
        case litehtml::border_style_inset:
        case litehtml::border_style_groove:
            color = lightIsTop ? color.darker(160) : color.lighter(130);
            if (color == Qt::black && !lightIsTop)
                color = QColor(212, 208, 200);
            break;
        case litehtml::border_style_outset:
        case litehtml::border_style_ridge:
            color = lightIsTop ? color.lighter(130) : color.darker(160);
            if (color == Qt::black && lightIsTop)
                color = QColor(212, 208, 200);
            break;
        default:
            break;
    }
    if (side.style == litehtml::border_style_dotted ||
        side.style == litehtml::border_style_dashed) {
        QPen pen(color, side.width,
                 side.style == litehtml::border_style_dotted ? Qt::DotLine : Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRect box = shape.boundingRect();
        if (box.width() >= box.height()) {
            const int y = box.top() + side.width / 2;
            painter.drawLine(box.left(), y, box.right(), y);
        } else {
            const int x = box.left() + side.width / 2;
            painter.drawLine(x, box.top(), x, box.bottom());
        }
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(shape);
}

}  // namespace

QString FamilyForFaceList(const QString& faces) {
    for (QString face : faces.split(QLatin1Char(','))) {
        face = face.trimmed();
        face.remove(QLatin1Char('"'));
        face.remove(QLatin1Char('\''));
        const QString lower = face.toLower();
        if (lower.isEmpty())
            continue;
        if (lower == QLatin1String("monospace") || lower.contains(QLatin1String("courier")) ||
            lower.contains(QLatin1String("mono")) || lower == QLatin1String("fixedsys"))
            return QStringLiteral("DejaVu Sans Mono");
        if (lower == QLatin1String("serif") || lower.contains(QLatin1String("times")) ||
            lower.contains(QLatin1String("georgia")) || lower.contains(QLatin1String("roman")))
            return QStringLiteral("DejaVu Serif");
        if (lower == QLatin1String("sans-serif") || lower.contains(QLatin1String("arial")) ||
            lower.contains(QLatin1String("helvetica")) ||
            lower.contains(QLatin1String("verdana")) || lower.contains(QLatin1String("tahoma")) ||
            lower.contains(QLatin1String("sans")) || lower.contains(QLatin1String("ms shell dlg")))
            return QStringLiteral("DejaVu Sans");
    }
    return QStringLiteral("DejaVu Serif");
}

PageContainer::PageContainer(PageImages& images, Hooks hooks)
    : m_images(images), m_hooks(std::move(hooks)) {}

PageContainer::~PageContainer() = default;

litehtml::uint_ptr PageContainer::create_font(const char* faceName,
                                              int size,
                                              int weight,
                                              litehtml::font_style italic,
                                              unsigned int decoration,
                                              litehtml::font_metrics* fm) {
    QFont font(FamilyForFaceList(QString::fromUtf8(faceName ? faceName : "")));
    // "Arial Black" and its like are heavy faces of a family.
    if (faceName &&
        QString::fromUtf8(faceName).contains(QLatin1String("Black"), Qt::CaseInsensitive))
        weight = std::max(weight, 800);
    font.setPixelSize(std::max(1, size));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic == litehtml::fontStyleItalic);
    font.setUnderline(decoration & litehtml::font_decoration_underline);
    font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
    font.setOverline(decoration & litehtml::font_decoration_overline);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    auto entry = std::make_unique<Font>(Font{font, QFontMetrics(font), decoration, {}});
    if (fm) {
        fm->ascent = entry->metrics.ascent();
        fm->descent = entry->metrics.descent();
        fm->height = entry->metrics.height();
        fm->x_height = entry->metrics.xHeight();
        fm->draw_spaces = decoration != 0;
    }
    m_fonts.push_back(std::move(entry));
    return reinterpret_cast<litehtml::uint_ptr>(m_fonts.back().get());
}

void PageContainer::delete_font(litehtml::uint_ptr font) {
    std::erase_if(m_fonts, [font](const auto& entry) {
        return reinterpret_cast<litehtml::uint_ptr>(entry.get()) == font;
    });
}

int PageContainer::text_width(const char* text, litehtml::uint_ptr font) {
    auto* entry = reinterpret_cast<Font*>(font);
    if (!entry || !text)
        return 0;
    const std::string_view key(text);
    if (auto known = entry->widths.find(key); known != entry->widths.end())
        return known->second;
    const int width = entry->metrics.horizontalAdvance(QString::fromUtf8(key.data(), key.size()));
    entry->widths.emplace(key, width);
    return width;
}

void PageContainer::draw_text(litehtml::uint_ptr hdc,
                              const char* text,
                              litehtml::uint_ptr font,
                              litehtml::web_color color,
                              const litehtml::position& pos) {
    QPainter* painter = PainterOf(hdc);
    const auto* entry = reinterpret_cast<const Font*>(font);
    if (!painter || !entry)
        return;
    painter->setFont(entry->font);
    painter->setPen(ColorOf(color));
    painter->drawText(QPoint(pos.x, pos.y + entry->metrics.ascent()), QString::fromUtf8(text));
}

int PageContainer::pt_to_px(int pt) const {
    return pt * 96 / 72;
}

int PageContainer::get_default_font_size() const {
    return kDefaultFontSize;
}

const char* PageContainer::get_default_font_name() const {
    return kDefaultFontName;
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    QPainter* painter = PainterOf(hdc);
    if (!painter)
        return;
    const QRect box = RectOf(marker.pos);
    const QColor color = ColorOf(marker.color);
    if (!marker.image.empty()) {
        const QPixmap picture = m_images.Picture(ImageUrl(marker.image.c_str(), marker.baseurl));
        if (!picture.isNull()) {
            painter->drawPixmap(box.topLeft(), picture);
            return;
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            painter->setPen(color);
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(box.adjusted(0, 0, -1, -1));
            break;
        case litehtml::list_style_type_square:
            painter->fillRect(box, color);
            break;
        case litehtml::list_style_type_none:
            break;
        case litehtml::list_style_type_disc:
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawEllipse(box);
            break;
        default: {
            // Numbered lists: the number and a full stop, right-aligned before the item.
            const auto* entry = reinterpret_cast<const Font*>(marker.font);
            if (entry)
                painter->setFont(entry->font);
            painter->setPen(color);
            const QString text = QString::number(marker.index) + QLatin1Char('.');
            const int width = painter->fontMetrics().horizontalAdvance(text);
            painter->drawText(QRect(box.right() - width - 2, box.top() - box.height(), width + 2,
                                    box.height() * 3),
                              Qt::AlignVCenter | Qt::AlignRight, text);
            break;
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
}

QString PageContainer::AbsoluteUrl(const QString& url, const std::string& baseUrl) const {
    if (baseUrl.empty() || url.isEmpty())
        return m_hooks.resolveUrl ? m_hooks.resolveUrl(url) : url;
    std::u16string combined;
    DWORD capacity = kLongestUrl;
    if (!InternetCombineUrl(Utf8ToUtf16(baseUrl), url.toStdU16String(), combined, &capacity,
                            ICU_NO_ENCODE))
        return QString();  // not a URL that can be loaded: nothing is asked for
    return QString::fromStdU16String(combined);
}

QString PageContainer::ImageUrl(const char* src, const char* baseUrl) const {
    // URLs of the page's own style resolve against its base; those of a linked or imported
    // sheet against the sheet.
    return AbsoluteUrl(QString::fromUtf8(src ? src : "").trimmed(), baseUrl ? baseUrl : "");
}

void PageContainer::load_image(const char* src, const char* baseUrl, bool) {
    m_images.Request(ImageUrl(src, baseUrl));
}

void PageContainer::get_image_size(const char* src, const char* baseUrl, litehtml::size& sz) {
    const QSize size = m_images.Size(ImageUrl(src, baseUrl));
    sz.width = size.width();
    sz.height = size.height();
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    QPainter* painter = PainterOf(hdc);
    if (!painter)
        return;
    const QRect clip = RectOf(bg.clip_box);
    if (bg.color.alpha > 0)
        painter->fillRect(clip, ColorOf(bg.color));
    if (bg.image.empty())
        return;
    const QPixmap picture = m_images.Picture(ImageUrl(bg.image.c_str(), bg.baseurl.c_str()));
    if (picture.isNull())
        return;
    painter->save();
    painter->setClipRect(clip, Qt::IntersectClip);
    // The engine gives the image's place in page coordinates already.
    const QPoint start(bg.position_x, bg.position_y);
    const QSize size(bg.image_size.width > 0 ? bg.image_size.width : picture.width(),
                     bg.image_size.height > 0 ? bg.image_size.height : picture.height());
    const QPixmap scaled = size == picture.size() ? picture : picture.scaled(size);
    switch (bg.repeat) {
        case litehtml::background_repeat_no_repeat:
            painter->drawPixmap(start, scaled);
            break;
        case litehtml::background_repeat_repeat_x:
            painter->drawTiledPixmap(QRect(clip.left(), start.y(), clip.width(), size.height()),
                                     scaled, QPoint((clip.left() - start.x()) % size.width(), 0));
            break;
        case litehtml::background_repeat_repeat_y:
            painter->drawTiledPixmap(QRect(start.x(), clip.top(), size.width(), clip.height()),
                                     scaled, QPoint(0, (clip.top() - start.y()) % size.height()));
            break;
        default:
            painter->drawTiledPixmap(clip, scaled,
                                     QPoint((clip.left() - start.x()) % size.width(),
                                            (clip.top() - start.y()) % size.height()));
            break;
    }
    painter->restore();
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc,
                                 const litehtml::borders& borders,
                                 const litehtml::position& drawPos,
                                 bool) {
    QPainter* painter = PainterOf(hdc);
    if (!painter)
        return;
    const int l = drawPos.left();
    const int t = drawPos.top();
    const int r = drawPos.right();
    const int b = drawPos.bottom();
    const int wl = borders.left.width;
    const int wt = borders.top.width;
    const int wr = borders.right.width;
    const int wb = borders.bottom.width;
    painter->save();
    DrawSide(*painter,
             QPolygon({QPoint(l, t), QPoint(r, t), QPoint(r - wr, t + wt), QPoint(l + wl, t + wt)}),
             borders.top, true);
    DrawSide(*painter,
             QPolygon({QPoint(l, t), QPoint(l + wl, t + wt), QPoint(l + wl, b - wb), QPoint(l, b)}),
             borders.left, true);
    DrawSide(*painter,
             QPolygon({QPoint(r, t), QPoint(r, b), QPoint(r - wr, b - wb), QPoint(r - wr, t + wt)}),
             borders.right, false);
    DrawSide(*painter,
             QPolygon({QPoint(l, b), QPoint(l + wl, b - wb), QPoint(r - wr, b - wb), QPoint(r, b)}),
             borders.bottom, false);
    painter->restore();
}

void PageContainer::set_caption(const char*) {
    // The title comes from the document model (the browser's title event), not from here.
}

void PageContainer::set_base_url(const char*) {
    // URLs are resolved against the document model's base, which knows the BASE element.
}

void PageContainer::link(const std::shared_ptr<litehtml::document>&,
                         const litehtml::element::ptr&) {
    // Style sheets of LINK elements are gathered by the tree builder.
}

void PageContainer::on_anchor_click(const char*, const litehtml::element::ptr&) {
    // Clicks are the view's: it follows the document model's element under the pointer.
}

void PageContainer::set_cursor(const char* cursor) {
    if (m_hooks.setCursor)
        m_hooks.setCursor(QString::fromUtf8(cursor ? cursor : "auto"));
}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    QString value = QString::fromStdString(text);
    switch (tt) {
        case litehtml::text_transform_uppercase:
            value = value.toUpper();
            break;
        case litehtml::text_transform_lowercase:
            value = value.toLower();
            break;
        case litehtml::text_transform_capitalize:
            if (!value.isEmpty())
                value[0] = value[0].toUpper();
            break;
        default:
            return;
    }
    text = value.toStdString();
}

void PageContainer::import_css(litehtml::tstring& text,
                               const litehtml::tstring& url,
                               litehtml::tstring& baseUrl) {
    text.clear();
    const QString absolute = AbsoluteUrl(QString::fromStdString(url).trimmed(), baseUrl);
    baseUrl = absolute.toStdString();
    if (absolute.isEmpty() || !m_hooks.styleSheetText || !m_sheetsThisRound.insert(absolute).second)
        return;
    // A sheet still loading styles nothing yet; its arrival builds the tree again.
    if (std::optional<std::string> sheet = m_hooks.styleSheetText(absolute))
        text = std::move(*sheet);
}

void PageContainer::set_clip(const litehtml::position& pos,
                             const litehtml::border_radiuses&,
                             bool,
                             bool) {
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setClipRect(RectOf(pos), Qt::IntersectClip);
    ++m_clipDepth;
}

void PageContainer::del_clip() {
    if (!m_painter || m_clipDepth == 0)
        return;
    m_painter->restore();
    --m_clipDepth;
}

void PageContainer::get_client_rect(litehtml::position& client) const {
    const QRect rect = m_hooks.clientRect ? m_hooks.clientRect() : QRect(0, 0, 800, 600);
    client = litehtml::position(rect.x(), rect.y(), rect.width(), rect.height());
}

std::shared_ptr<litehtml::element> PageContainer::create_element(
    const char* tagName,
    const litehtml::string_map& attributes,
    const std::shared_ptr<litehtml::document>& doc) {
    return m_hooks.createElement ? m_hooks.createElement(tagName, attributes, doc) : nullptr;
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
    litehtml::position client;
    get_client_rect(client);
    media.type = litehtml::media_type_screen;
    media.width = client.width;
    media.height = client.height;
    media.device_width = client.width;
    media.device_height = client.height;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "en";
    culture.clear();
}

}  // namespace lumexo::host
