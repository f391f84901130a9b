/*
 * Lays out bands, each holding a child window, in rows like a Windows rebar, and answers a few
 * rebar messages through a window procedure. Whatever changes a band ends in Relayout, which works
 * out rows, widths and the widget's own fixed height afresh from m_bands. A band cut short of its
 * ideal width gets a chevron button, whose menu lists the toolbar buttons that no longer fit and
 * sends the chosen one as a command.
 */
#include "host/window/rebar_widget.h"

#include <QToolButton>
#include <algorithm>

#include "platform/base/trace_log.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/tool_bar_ctrl.h"

#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo::host {
namespace {

// Used for a band whose info gives no positive minimum height.
constexpr int kDefaultBandHeight = 24;
constexpr int kRowGap = 2;

}  // namespace

RebarWidget::RebarWidget(QWidget* parent) : QWidget(parent) {
    SetWindowClassName(this, u"ReBarWindow32");
    // An empty rebar takes no room; Relayout gives it a height once a band is shown.
    setFixedHeight(0);
    SetWindowProc(HandleFromWidget(this), [this](HWND, UINT message, WPARAM w, LPARAM l) {
        return Procedure(message, w, l);
    });
}

HWND RebarWidget::Window() {
    return HandleFromWidget(this);
}

// The pointer goes into the vector, so it holds only until a band is added or removed.
RebarWidget::Band* RebarWidget::Find(HWND child) {
    auto it = std::find_if(m_bands.begin(), m_bands.end(),
                           [&](const Band& band) { return band.child == child; });
    return it == m_bands.end() ? nullptr : &*it;
}

void RebarWidget::AddBand(HWND child, const DESKBANDINFO& info) {
    QWidget* widget = WidgetFromHandle(child);
    // A handle without a widget, or one that already has a band, is ignored, so each child has at
    // most one band and can serve as its key.
    if (!widget || Find(child))
        return;
    // As the original rebar does, the band's window becomes the rebar's child.
    if (widget->parentWidget() != this)
        widget->setParent(this);
    Band band;
    band.child = child;
    band.minWidth = std::max(0, info.ptMinSize.x);
    band.height = info.ptMinSize.y > 0 ? info.ptMinSize.y : kDefaultBandHeight;
    // The ideal width is never below the minimum: a minimum of 50 with an actual width of 30 gives
    // 50. Relayout relies on this when it decides about chevrons.
    band.idealWidth = std::max(band.minWidth, info.ptActual.x);
    if (info.dwModeFlags & DBIMF_BREAK)
        band.style |= RBBS_BREAK;
    if (info.dwModeFlags & DBIMF_USECHEVRON)
        band.style |= RBBS_USECHEVRON;
    m_bands.push_back(band);
    Relayout();
}

void RebarWidget::RemoveBand(HWND child) {
    for (Band& band : m_bands) {
        // The band only points to its chevron, a child of the rebar, so erasing the band alone
        // would leave the button on screen. The band's own window is neither deleted nor given
        // another parent.
        if (band.child == child && band.chevron)
            delete band.chevron.data();
    }
    std::erase_if(m_bands, [&](const Band& band) { return band.child == child; });
    Relayout();
}

void RebarWidget::ShowBand(HWND child, bool show, bool ownRow) {
    Band* band = Find(child);
    if (!band)
        return;
    band->shown = show;
    // This only ever adds the break; passing false leaves one that is already set.
    if (ownRow)
        band->style |= RBBS_BREAK;
    Relayout();
}

// Gives each band its row number, or -1 when it is hidden. Bands A, B with a break, C hidden and D
// give 0, 1, -1, 1. The first shown band opens row 0 with or without a break, and the break of a
// hidden band does not count.
std::vector<int> RebarWidget::RowsOfBands() const {
    std::vector<int> rows;
    int row = -1;
    for (const Band& band : m_bands) {
        if (!band.shown) {
            rows.push_back(-1);
            continue;
        }
        if (row < 0 || (band.style & RBBS_BREAK))
            ++row;
        rows.push_back(row);
    }
    return rows;
}

void RebarWidget::Relayout() {
    const std::vector<int> rows = RowsOfBands();
    // If all bands are hidden, the largest row is -1 and the count comes to 0.
    const int rowCount = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end()) + 1;
    int y = 0;
    for (int row = 0; row < rowCount; ++row) {
        std::vector<std::size_t> members;
        int height = 0;
        for (std::size_t i = 0; i < m_bands.size(); ++i) {
            if (rows[i] == row) {
                members.push_back(i);
                height = std::max(height, m_bands[i].height);
            }
        }
        int x = 0;
        for (std::size_t k = 0; k < members.size(); ++k) {
            const Band& band = m_bands[members[k]];
            const bool last = k + 1 == members.size();
            // The last band of a row takes what is left, or its minimum if that is more; the
            // others get their ideal width.
            const int width = last ? std::max(band.minWidth, this->width() - x)
                                   : std::max(band.minWidth, band.idealWidth);
            Band& placed = m_bands[members[k]];
            // Only the last band of a row can be cut short. With an ideal width of 300 and 200
            // left it gets 200, of which kChevronWidth goes to the button and the rest to the
            // child.
            const bool chevron = (band.style & RBBS_USECHEVRON) && band.idealWidth > width;
            placed.shownWidth = chevron ? std::max(0, width - kChevronWidth) : width;
            if (QWidget* widget = WidgetFromHandle(band.child)) {
                widget->setGeometry(x, y, placed.shownWidth, band.height);
                widget->show();
            }
            if (chevron) {
                if (!placed.chevron) {
                    auto* button = new QToolButton(this);
                    button->setObjectName(QStringLiteral("chevron"));
                    button->setText(QStringLiteral("\u00bb"));
                    button->setAutoRaise(true);
                    // The handler keeps the child's handle rather than the index, because indexes
                    // shift when an earlier band is removed.
                    const HWND child = band.child;
                    connect(button, &QToolButton::clicked, this, [this, child] {
                        for (std::size_t i = 0; i < m_bands.size(); ++i) {
                            if (m_bands[i].child == child && !PushChevron(i))
                                Trace(u"rebar: band %d shows no chevron to push",
                                      static_cast<int>(i));
                        }
                    });
                    placed.chevron = button;
                }
                placed.chevron->setGeometry(x + placed.shownWidth, y, kChevronWidth, band.height);
                // Once made, the button is kept and only shown or hidden as the width changes.
                placed.chevron->show();
            } else if (placed.chevron) {
                placed.chevron->hide();
            }
            x += width;
        }
        y += height + kRowGap;
    }
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        if (rows[i] < 0) {
            if (QWidget* widget = WidgetFromHandle(m_bands[i].child))
                widget->hide();
            if (m_bands[i].chevron)
                m_bands[i].chevron->hide();
        }
    }
    // Each row adds its height and a gap, the last one too: two rows of 24 give 52.
    setFixedHeight(rowCount > 0 ? y : 0);
}

std::vector<RebarWidget::ChevronItem> RebarWidget::ChevronItems(std::size_t index) const {
    std::vector<ChevronItem> items;
    if (index >= m_bands.size() || !m_bands[index].chevron || !m_bands[index].chevron->isVisible())
        return items;
    const Band& band = m_bands[index];
    auto* toolBar = dynamic_cast<ToolBarCtrl*>(WidgetFromHandle(band.child));
    if (!toolBar)
        return items;
    for (int i = 0; i < toolBar->ButtonCount(); ++i) {
        QRect rect;
        // QRect::right() is the last pixel inside, so in a shown width of 100 a button ending at
        // 99 fits and is skipped, while one ending at 100 is cut off and listed.
        if (!toolBar->GetItemRect(i, &rect) || rect.right() < band.shownWidth)
            continue;
        const int id = toolBar->ButtonAt(rect.center());
        if (id == 0)
            continue;  // a separator
        // A slot that holds a control window (a combo box, an edit box) is no button.
        bool holdsWindow = false;
        for (QWidget* child : toolBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            holdsWindow = holdsWindow || (child->isVisible() && child->geometry().intersects(rect));
        if (holdsWindow)
            continue;
        // The menu needs words: a button without text takes its tooltip, and one with neither is
        // left out.
        std::u16string text = toolBar->ButtonText(id);
        if (text.empty())
            text = toolBar->RegisteredToolTip(id);
        if (text.empty())
            continue;
        items.push_back({id, text, toolBar->IsButtonEnabled(id)});
    }
    return items;
}

bool RebarWidget::PushChevron(std::size_t index) {
    const std::vector<ChevronItem> items = ChevronItems(index);
    // Tested again here because an empty list does not tell a missing chevron from one with
    // nothing to list. False means that there was no visible chevron; a menu closed without a
    // choice still returns true.
    if (index >= m_bands.size() || !m_bands[index].chevron || !m_bands[index].chevron->isVisible())
        return false;
    PopupMenu menu;
    for (const ChevronItem& item : items)
        menu.InsertItem(
            -1, item.id, item.text,
            item.enabled ? PopupMenu::ItemState::kEnabled : PopupMenu::ItemState::kGreyed);
    QWidget* chevron = m_bands[index].chevron;
    const int chosen = menu.Track(chevron->mapToGlobal(QPoint(0, chevron->height())), Window());
    if (chosen == 0)
        return true;
    // The same message a click on the button sends to the toolbar's parent.
    QWidget* toolBar = WidgetFromHandle(m_bands[index].child);
    // The command id goes in the low word with 0 as the notification code, and the toolbar's
    // handle goes in lParam.
    if (toolBar)
        SendMessage(HandleFromWidget(toolBar->parentWidget()), WM_COMMAND, MakeWParam(chosen, 0),
                    reinterpret_cast<LPARAM>(HandleFromWidget(toolBar)));
    return true;
}

void RebarWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width changes the last band of each row and its chevron. Relayout may resize the
    // widget and come back here, but row heights do not depend on the width, so the second pass
    // sets the same height and it ends.
    Relayout();
}

LRESULT RebarWidget::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<REBARBANDINFO*>(lParam);
    switch (message) {
        case RB_GETBANDCOUNT:
            return static_cast<LRESULT>(m_bands.size());
        case RB_GETBANDINFO: {
            // wParam is the zero-based band index; being unsigned, a negative index also fails
            // this test.
            if (!info || wParam >= m_bands.size())
                return 0;
            const Band& band = m_bands[wParam];
            // Only the fields named in the mask are written; the rest of the caller's structure
            // stays as it was.
            if (info->fMask & RBBIM_CHILD)
                info->hwndChild = band.child;
            if (info->fMask & RBBIM_STYLE)
                info->fStyle = band.style;
            if (info->fMask & RBBIM_IDEALSIZE)
                info->cxIdeal = band.idealWidth;
            return 1;
        }
        case RB_SETBANDINFO: {
            if (!info || wParam >= m_bands.size())
                return 0;
            Band& band = m_bands[wParam];
            if (info->fMask & RBBIM_STYLE)
                band.style = info->fStyle;
            if (info->fMask & RBBIM_IDEALSIZE)
                band.idealWidth = std::max(band.minWidth, info->cxIdeal);
            Relayout();
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace lumexo::host
