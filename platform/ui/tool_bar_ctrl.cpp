#include "platform/ui/tool_bar_ctrl.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo {
namespace {

void DrawArrow(QPainter& painter, const QRect& area, bool enabled) {
    // A small downward triangle, 5 pixels wide, centred in `area`.
    const int cx = area.center().x();
    const int cy = area.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(0, 0, 0) : QColor(160, 160, 160));
    const QPoint points[] = {QPoint(cx - 3, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)};
    painter.drawPolygon(points, 3);
    painter.setBrush(Qt::NoBrush);
}

enum class Edge { kRaised, kSunken };

void DrawFrame(QPainter& painter, const QRect& rect, Edge edge) {
    const bool sunken = edge == Edge::kSunken;
    const QColor light(255, 255, 255);
    const QColor dark(128, 128, 128);
    painter.setPen(sunken ? dark : light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(sunken ? light : dark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

ToolBarCtrl::ToolBarCtrl(QWidget* parent, std::uint32_t styles)
    : QWidget(parent), m_styles(styles) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
    // Transparent: the parent's background shows through.
    setAutoFillBackground((styles & TBSTYLE_TRANSPARENT) == 0);
    SetWindowClassName(this, u"ToolbarWindow32");
}

ToolBarCtrl::~ToolBarCtrl() = default;

std::uint32_t ToolBarCtrl::SetExtendedStyle(std::uint32_t styles) {
    const std::uint32_t previous = m_extendedStyles;
    m_extendedStyles = styles;
    ForgetMeasurements();
    Relayout();
    return previous;
}

bool ToolBarCtrl::InsertButton(int index, const TBBUTTON& button) {
    if (index < -1)
        return false;
    Button entry;
    entry.image = button.iBitmap;
    entry.id = button.idCommand;
    entry.state = button.fsState;
    entry.style = button.fsStyle;
    if (button.iString >= 0 && button.iString < StringCount())
        entry.text = m_strings[static_cast<std::size_t>(button.iString)];
    if (index == -1 || index >= ButtonCount())
        m_buttons.push_back(std::move(entry));
    else
        m_buttons.insert(m_buttons.begin() + index, std::move(entry));
    Relayout();
    return true;
}

bool ToolBarCtrl::DeleteButton(int index) {
    if (index < 0 || index >= ButtonCount())
        return false;
    const int id = m_buttons[static_cast<std::size_t>(index)].id;
    m_buttons.erase(m_buttons.begin() + index);
    if (m_hotId == id && CommandToIndex(id) < 0)
        m_hotId = 0;
    if (m_pressedId == id && CommandToIndex(id) < 0)
        m_pressedId = 0;
    Relayout();
    return true;
}

int ToolBarCtrl::CommandToIndex(int id) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

const ToolBarCtrl::Button* ToolBarCtrl::FindButton(int id) const {
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : &m_buttons[static_cast<std::size_t>(index)];
}

ToolBarCtrl::Button* ToolBarCtrl::FindButton(int id) {
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : &m_buttons[static_cast<std::size_t>(index)];
}

bool ToolBarCtrl::TextShown(const Button& button) const {
    if (button.text.empty() || (button.style & BTNS_SEP))
        return false;
    return (m_extendedStyles & TBSTYLE_EX_MIXEDBUTTONS) == 0 || (button.style & BTNS_SHOWTEXT);
}

bool ToolBarCtrl::HasSplitArrow(const Button& button) const {
    return (button.style & BTNS_DROPDOWN) && !(button.style & BTNS_WHOLEDROPDOWN) &&
           (m_extendedStyles & TBSTYLE_EX_DRAWDDARROWS);
}

int ToolBarCtrl::ArrowWidth(const Button& button) const {
    if (button.style & BTNS_WHOLEDROPDOWN)
        return kWholeArrowWidth;
    return HasSplitArrow(button) ? kSplitArrowWidth : 0;
}

int ToolBarCtrl::NaturalWidth(const Button& button) const {
    if (button.style & BTNS_SEP)
        return kSeparatorWidth;
    const int imageWidth = button.image >= 0 ? m_bitmapSize.width() : 0;
    int content = imageWidth;
    if (TextShown(button)) {
        content += QFontMetrics(font()).horizontalAdvance(ToQString(button.text));
        if (imageWidth > 0)
            content += kImageTextGap;
    }
    return content + 2 * kHorizontalPad + ArrowWidth(button);
}

int ToolBarCtrl::Width(const Button& button) const {
    if (button.fixedWidth > 0)
        return button.fixedWidth;
    if (button.naturalWidth < 0)
        button.naturalWidth = NaturalWidth(button);
    return button.naturalWidth;
}

void ToolBarCtrl::ForgetMeasurements() {
    for (const Button& button : m_buttons)
        button.naturalWidth = -1;
}

int ToolBarCtrl::ButtonHeight() const {
    const int textHeight = QFontMetrics(font()).height();
    return std::max(m_bitmapSize.height(), textHeight) + m_verticalPad;
}

QRect ToolBarCtrl::RectOf(std::size_t index) const {
    int x = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (!(m_buttons[i].state & TBSTATE_HIDDEN))
            x += Width(m_buttons[i]);
    }
    return QRect(x, 0, Width(m_buttons[index]), ButtonHeight());
}

bool ToolBarCtrl::GetItemRect(int index, QRect* rect) const {
    if (index < 0 || index >= ButtonCount())
        return false;
    if (m_buttons[static_cast<std::size_t>(index)].state & TBSTATE_HIDDEN)
        return false;
    *rect = RectOf(static_cast<std::size_t>(index));
    return true;
}

bool ToolBarCtrl::GetRect(int id, QRect* rect) const {
    return GetItemRect(CommandToIndex(id), rect);
}

bool ToolBarCtrl::GetButtonInfo(int id, TBBUTTONINFO* info) const {
    const Button* button = FindButton(id);
    if (!button || !info)
        return false;
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = button->id;
    if (info->dwMask & TBIF_IMAGE)
        info->iImage = button->image;
    if (info->dwMask & TBIF_STATE)
        info->fsState = button->state;
    if (info->dwMask & TBIF_STYLE)
        info->fsStyle = button->style;
    if (info->dwMask & TBIF_SIZE)
        info->cx = Width(*button);
    if (info->dwMask & TBIF_TEXT)
        info->text = button->text;
    return true;
}

bool ToolBarCtrl::SetButtonInfo(int id, const TBBUTTONINFO& info) {
    Button* button = FindButton(id);
    if (!button)
        return false;
    if (info.dwMask & TBIF_IMAGE)
        button->image = info.iImage;
    if (info.dwMask & TBIF_STATE)
        button->state = info.fsState;
    if (info.dwMask & TBIF_STYLE)
        button->style = info.fsStyle;
    if (info.dwMask & TBIF_SIZE)
        button->fixedWidth = std::max(info.cx, 0);
    if (info.dwMask & TBIF_TEXT)
        button->text = info.text;
    if (info.dwMask & TBIF_COMMAND)
        button->id = info.idCommand;
    button->naturalWidth = -1;
    Relayout();
    return true;
}

bool ToolBarCtrl::CheckButton(int id, bool checked) {
    Button* button = FindButton(id);
    if (!button)
        return false;
    button->state = checked ? (button->state | TBSTATE_CHECKED)
                            : static_cast<std::uint8_t>(button->state & ~TBSTATE_CHECKED);
    update();
    return true;
}

bool ToolBarCtrl::EnableButton(int id, bool enabled) {
    Button* button = FindButton(id);
    if (!button)
        return false;
    button->state = enabled ? (button->state | TBSTATE_ENABLED)
                            : static_cast<std::uint8_t>(button->state & ~TBSTATE_ENABLED);
    update();
    return true;
}

bool ToolBarCtrl::IsButtonChecked(int id) const {
    const Button* button = FindButton(id);
    return button && (button->state & TBSTATE_CHECKED);
}

bool ToolBarCtrl::IsButtonEnabled(int id) const {
    const Button* button = FindButton(id);
    return button && (button->state & TBSTATE_ENABLED);
}

std::u16string ToolBarCtrl::ButtonText(int id) const {
    const Button* button = FindButton(id);
    return button && TextShown(*button) ? button->text : std::u16string();
}

int ToolBarCtrl::AddString(std::u16string_view text) {
    m_strings.emplace_back(text);
    return StringCount() - 1;
}

bool ToolBarCtrl::SetBitmapSize(QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    m_bitmapSize = size;
    ForgetMeasurements();
    Relayout();
    return true;
}

ImageList* ToolBarCtrl::SetImageList(ImageList* list) {
    ImageList* previous = m_imageList;
    m_imageList = list;
    update();
    return previous;
}

ImageList* ToolBarCtrl::SetDisabledImageList(ImageList* list) {
    ImageList* previous = m_disabledImageList;
    m_disabledImageList = list;
    update();
    return previous;
}

QSize ToolBarCtrl::GetButtonSize() const {
    int widest = 0;
    for (const Button& button : m_buttons) {
        if (!(button.style & BTNS_SEP))
            widest = std::max(widest, Width(button));
    }
    return QSize(widest, ButtonHeight());
}

void ToolBarCtrl::SetVerticalPad(int pad) {
    m_verticalPad = pad;
    Relayout();
}

void ToolBarCtrl::SetToolTipText(int id, std::u16string_view text) {
    m_toolTips[id] = std::u16string(text);
}

std::u16string ToolBarCtrl::RegisteredToolTip(int id) const {
    auto it = m_toolTips.find(id);
    return it == m_toolTips.end() ? std::u16string() : it->second;
}

int ToolBarCtrl::ButtonAt(QPoint point) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& button = m_buttons[i];
        if ((button.state & TBSTATE_HIDDEN) || (button.style & BTNS_SEP))
            continue;
        if (RectOf(i).contains(point))
            return button.id;
    }
    return 0;
}

QSize ToolBarCtrl::sizeHint() const {
    int width = 0;
    for (const Button& button : m_buttons) {
        if (!(button.state & TBSTATE_HIDDEN))
            width += Width(button);
    }
    return QSize(width, ButtonHeight());
}

LRESULT ToolBarCtrl::OnCustomDraw(NMCUSTOMDRAW& /*draw*/) {
    return CDRF_DODEFAULT;
}

void ToolBarCtrl::Relayout() {
    updateGeometry();
    update();
}

void ToolBarCtrl::DrawButton(QPainter& painter,
                             const Button& button,
                             const QRect& rect,
                             std::uint32_t itemState) const {
    if (button.style & BTNS_SEP) {
        const int x = rect.left() + rect.width() / 2 - 1;
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(x, rect.top() + 2, x, rect.bottom() - 2);
        painter.setPen(QColor(255, 255, 255));
        painter.drawLine(x + 1, rect.top() + 2, x + 1, rect.bottom() - 2);
        return;
    }
    const bool enabled = (itemState & CDIS_DISABLED) == 0;
    const bool hot = (itemState & CDIS_HOT) && enabled;
    const bool pressed = (itemState & CDIS_SELECTED) != 0;
    const bool checked = (itemState & CDIS_CHECKED) != 0;
    const int arrow = ArrowWidth(button);
    const QRect face = HasSplitArrow(button) ? rect.adjusted(0, 0, -arrow, 0) : rect;

    if (checked && !pressed)
        painter.fillRect(face.adjusted(1, 1, -1, -1), QColor(232, 236, 246));
    if (pressed || checked)
        DrawFrame(painter, face.adjusted(0, 0, -1, -1), Edge::kSunken);
    else if (hot)
        DrawFrame(painter, face.adjusted(0, 0, -1, -1), Edge::kRaised);
    if (HasSplitArrow(button) && (hot || pressed)) {
        DrawFrame(painter,
                  QRect(face.right() + 1, rect.top(), arrow, rect.height()).adjusted(0, 0, -1, -1),
                  pressed ? Edge::kSunken : Edge::kRaised);
    }

    const int shift = (pressed || checked) ? 1 : 0;
    int x = rect.left() + kHorizontalPad + shift;
    if (button.image >= 0) {
        const ImageList* list =
            (!enabled && m_disabledImageList) ? m_disabledImageList : m_imageList;
        const int y = rect.top() + (rect.height() - m_bitmapSize.height()) / 2 + shift;
        // An image index past the list draws no image, and the text keeps its place.
        if (list)
            (void)list->Draw(painter, button.image, QPoint(x, y));
        x += m_bitmapSize.width() + kImageTextGap;
    }
    if (TextShown(button)) {
        const int textRight = rect.right() - kHorizontalPad - arrow;
        painter.setPen(enabled ? palette().color(QPalette::WindowText) : QColor(140, 140, 140));
        painter.setFont(font());
        painter.drawText(
            QRect(x, rect.top() + shift, std::max(textRight - x + 1, 0), rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ToQString(button.text));
    }
    if (arrow > 0) {
        const QRect area(rect.right() - arrow + 1 + shift, rect.top() + shift, arrow,
                         rect.height());
        DrawArrow(painter, area, enabled);
    }
}

void ToolBarCtrl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    NMCUSTOMDRAW whole;
    whole.dwDrawStage = CDDS_PREPAINT;
    whole.hdc = &painter;
    whole.rc = rect();
    const LRESULT request = OnCustomDraw(whole);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& button = m_buttons[i];
        if (button.state & TBSTATE_HIDDEN)
            continue;
        const QRect itemRect = RectOf(i);
        std::uint32_t itemState = 0;
        if (!(button.state & TBSTATE_ENABLED))
            itemState |= CDIS_DISABLED;
        if (button.state & TBSTATE_CHECKED)
            itemState |= CDIS_CHECKED;
        if ((button.state & TBSTATE_PRESSED) || (m_pressedId != 0 && m_pressedId == button.id))
            itemState |= CDIS_SELECTED;
        if (m_hotId != 0 && m_hotId == button.id)
            itemState |= CDIS_HOT;
        LRESULT itemRequest = CDRF_DODEFAULT;
        NMCUSTOMDRAW item;
        item.hdc = &painter;
        item.rc = itemRect;
        item.dwItemSpec = static_cast<std::uintptr_t>(button.id);
        item.uItemState = itemState;
        if (request & CDRF_NOTIFYITEMDRAW) {
            item.dwDrawStage = CDDS_ITEMPREPAINT;
            painter.save();
            itemRequest = OnCustomDraw(item);
            painter.restore();
        }
        if (!(itemRequest & CDRF_SKIPDEFAULT))
            DrawButton(painter, button, itemRect, itemState);
        if (itemRequest & CDRF_NOTIFYPOSTPAINT) {
            item.dwDrawStage = CDDS_ITEMPOSTPAINT;
            painter.save();
            OnCustomDraw(item);
            painter.restore();
        }
    }
}

LRESULT ToolBarCtrl::NotifyParent(int code, void* header) {
    auto* hdr = static_cast<NMHDR*>(header);
    hdr->hwndFrom = HandleFromWidget(this);
    hdr->idFrom = static_cast<std::uintptr_t>(GetWindowId(this));
    hdr->code = code;
    return SendMessage(HandleFromWidget(parentWidget()), WM_NOTIFY, hdr->idFrom,
                       reinterpret_cast<LPARAM>(header));
}

void ToolBarCtrl::SetHotItem(int id, std::uint32_t flags) {
    if (id == m_hotId)
        return;
    NMTBHOTITEM hot;
    hot.idOld = m_hotId;
    hot.idNew = id;
    hot.dwFlags = flags | (id == 0 ? HICF_LEAVING : 0);
    // A non-zero answer keeps the hot item as it is.
    if (NotifyParent(TBN_HOTITEMCHANGE, &hot) != 0)
        return;
    m_hotId = id;
    update();
}

void ToolBarCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const int id = ButtonAt(point);
    const Button* button = FindButton(id);
    if (!button || !(button->state & TBSTATE_ENABLED))
        return;
    QRect rect;
    if (!GetRect(id, &rect))
        return;
    const bool wholeDropDown = button->style & BTNS_WHOLEDROPDOWN;
    const bool splitDropDown = button->style & BTNS_DROPDOWN;
    const bool inArrow = HasSplitArrow(*button) && point.x() > rect.right() - ArrowWidth(*button);
    // A split button without drawn arrows drops down from anywhere, as the original does.
    if (wholeDropDown || (splitDropDown && (inArrow || !HasSplitArrow(*button)))) {
        m_pressedId = id;
        repaint();
        NMTOOLBAR drop;
        drop.iItem = id;
        drop.rcButton = rect;
        // The button stays hot and pressed while its drop-down shows, though the popup takes
        // the mouse away from the toolbar.
        m_inDropDown = true;
        NotifyParent(TBN_DROPDOWN, &drop);
        m_inDropDown = false;
        m_pressedId = 0;
        update();
        return;
    }
    m_pressedId = id;
    update();
}

void ToolBarCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_pressedId == 0)
        return;
    const int id = m_pressedId;
    m_pressedId = 0;
    update();
    if (ButtonAt(event->position().toPoint()) != id)
        return;
    if (Button* button = FindButton(id); button && (button->style & BTNS_CHECK))
        button->state ^= TBSTATE_CHECKED;
    SendMessage(HandleFromWidget(parentWidget()), WM_COMMAND, MakeWParam(id, 0),
                reinterpret_cast<LPARAM>(HandleFromWidget(this)));
}

void ToolBarCtrl::mouseMoveEvent(QMouseEvent* event) {
    const int id = ButtonAt(event->position().toPoint());
    const Button* button = FindButton(id);
    SetHotItem(button && (button->state & TBSTATE_ENABLED) ? id : 0, HICF_MOUSE);
}

void ToolBarCtrl::leaveEvent(QEvent* /*event*/) {
    if (m_inDropDown)
        return;
    SetHotItem(0, HICF_MOUSE);
}

void ToolBarCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        ForgetMeasurements();
        Relayout();
    }
    QWidget::changeEvent(event);
}

bool ToolBarCtrl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && (m_styles & TBSTYLE_TOOLTIPS)) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int id = ButtonAt(help->pos());
        std::u16string text = id ? RegisteredToolTip(id) : std::u16string();
        if (id && text.empty())
            text = ToolTipTextNeeded(id);
        QRect rect;
        if (!text.empty() && GetRect(id, &rect))
            QToolTip::showText(help->globalPos(), ToQString(text), this, rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace lumexo
