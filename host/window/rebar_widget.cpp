#include "host/window/rebar_widget.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo::host {
namespace {

constexpr int kDefaultBandHeight = 24;
constexpr int kRowGap = 2;

}  // namespace

RebarWidget::RebarWidget(QWidget* parent) : QWidget(parent) {
    SetWindowClassName(this, u"ReBarWindow32");
    setFixedHeight(0);
    SetWindowProc(HandleFromWidget(this), [this](HWND, UINT message, WPARAM w, LPARAM l) {
        return Procedure(message, w, l);
    });
}

HWND RebarWidget::Window() {
    return HandleFromWidget(this);
}

RebarWidget::Band* RebarWidget::Find(HWND child) {
    auto it = std::find_if(m_bands.begin(), m_bands.end(),
                           [&](const Band& band) { return band.child == child; });
    return it == m_bands.end() ? nullptr : &*it;
}

void RebarWidget::AddBand(HWND child, const DESKBANDINFO& info) {
    QWidget* widget = WidgetFromHandle(child);
    if (!widget || Find(child))
        return;
    // As the original rebar does, the band's window becomes the rebar's child.
    if (widget->parentWidget() != this)
        widget->setParent(this);
    Band band;
    band.child = child;
    band.minWidth = std::max(0, info.ptMinSize.x);
    band.height = info.ptMinSize.y > 0 ? info.ptMinSize.y : kDefaultBandHeight;
    band.idealWidth = std::max(band.minWidth, info.ptActual.x);
    if (info.dwModeFlags & DBIMF_BREAK)
        band.style |= RBBS_BREAK;
    if (info.dwModeFlags & DBIMF_USECHEVRON)
        band.style |= RBBS_USECHEVRON;
    m_bands.push_back(band);
    Relayout();
}

void RebarWidget::RemoveBand(HWND child) {
    std::erase_if(m_bands, [&](const Band& band) { return band.child == child; });
    Relayout();
}

void RebarWidget::ShowBand(HWND child, bool show, bool ownRow) {
    Band* band = Find(child);
    if (!band)
        return;
    band->shown = show;
    if (ownRow)
        band->style |= RBBS_BREAK;
    Relayout();
}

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
            const int width = last ? std::max(band.minWidth, this->width() - x)
                                   : std::max(band.minWidth, band.idealWidth);
            if (QWidget* widget = WidgetFromHandle(band.child)) {
                widget->setGeometry(x, y, width, band.height);
                widget->show();
            }
            x += width;
        }
        y += height + kRowGap;
    }
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        if (rows[i] < 0) {
            if (QWidget* widget = WidgetFromHandle(m_bands[i].child))
                widget->hide();
        }
    }
    setFixedHeight(rowCount > 0 ? y : 0);
}

void RebarWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

LRESULT RebarWidget::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<REBARBANDINFO*>(lParam);
    switch (message) {
        case RB_GETBANDCOUNT:
            return static_cast<LRESULT>(m_bands.size());
        case RB_GETBANDINFO: {
            if (!info || wParam >= m_bands.size())
                return 0;
            const Band& band = m_bands[wParam];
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
