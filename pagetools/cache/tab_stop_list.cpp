#include "pagetools/cache/tab_stop_list.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace lumexo {
namespace {

constexpr int kExtentMargin = 20;
constexpr int kBorderWidths = 3;

QTextOption OptionWithTabs(const std::vector<qreal>& stops) {
    QTextOption option;
    QList<QTextOption::Tab> tabs;
    for (qreal stop : stops)
        tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    option.setTabs(tabs);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

class TabStopDelegate final : public QStyledItemDelegate {
  public:
    explicit TabStopDelegate(TabStopListC& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter,
               const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        // Background and selection as the style draws them; the text with its tab stops.
        const QWidget* widget = plain.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, widget);
        painter->save();
        painter->setFont(option.font);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRectF(option.rect.adjusted(2, 0, 0, 0)), text,
                          OptionWithTabs(m_list.tabStopsPx()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QFontMetricsF metrics(option.font);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Tabs expand to the stops: measure each piece from its stop.
        qreal width = 0;
        const QStringList pieces = text.split(u'\t');
        const auto& stops = m_list.tabStopsPx();
        for (int i = 0; i < pieces.size(); ++i) {
            const qreal start = i == 0 ? 0
                                       : (static_cast<std::size_t>(i - 1) < stops.size()
                                              ? stops[static_cast<std::size_t>(i - 1)]
                                              : width);
            width = std::max(width, start + metrics.horizontalAdvance(pieces[i]));
        }
        // The scroll range reaches past the widest line by the borders and 20 pixels.
        size.setWidth(static_cast<int>(width) + kBorderWidths * 2 + kExtentMargin);
        return size;
    }

  private:
    TabStopListC& m_list;
};

}  // namespace

TabStopListC::TabStopListC(QWidget* parent, const DialogBaseUnits& units)
    : QListWidget(parent), m_units(units) {
    setItemDelegate(new TabStopDelegate(*this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TabStopListC::SetTabStops(const std::vector<int>& dialogUnits) {
    m_tabStopsPx.clear();
    for (int stop : dialogUnits)
        m_tabStopsPx.push_back(DialogXToPixels(stop, m_units));
    viewport()->update();
}

}  // namespace lumexo
