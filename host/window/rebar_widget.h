#pragma once
// The rebar of a browser window: rows of bands, each band a child window with the sizes its
// band object gave. A band with a row of its own ("break") starts a new row; the bands of a
// row share its width, each getting at least its minimum and the last one what is left. The
// rebar answers the rebar messages of platform/ui/rebar.h, through which a band's toolbar
// reads and changes its own band. A band with the chevron style that gets less than its ideal
// width shows a chevron at its right end; pushing it drops a menu of the band's toolbar
// buttons that are cut off (greyed when disabled), and choosing one clicks that button.
// User-interface thread only.

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "host/engine/band_host.h"
#include "platform/ui/rebar.h"

namespace lumexo::host {

class RebarWidget final : public QWidget, public RebarI {
  public:
    explicit RebarWidget(QWidget* parent);

    // RebarI.
    HWND Window() override;
    void AddBand(HWND child, const DESKBANDINFO& info) override;
    void RemoveBand(HWND child) override;
    void ShowBand(HWND child, bool show, bool ownRow) override;

    struct Band {
        HWND child = nullptr;
        std::uint32_t style = 0;  // RBBS_*
        int minWidth = 0;
        int height = 0;
        int idealWidth = 0;
        bool shown = true;
        QPointer<QWidget> chevron;  // shown while the band is narrower than its ideal width
        int shownWidth = 0;         // the width its window got
    };
    // The width of a chevron button.
    static constexpr int kChevronWidth = 14;
    const std::vector<Band>& Bands() const { return m_bands; }
    // The rows as laid out: the index of each band's row, -1 for a hidden band.
    std::vector<int> RowsOfBands() const;
    void Relayout();

    // What pushing the band's chevron offers: each cut-off button's command id, text and
    // whether it is enabled. Empty when the band shows no chevron.
    struct ChevronItem {
        int id = 0;
        std::u16string text;
        bool enabled = true;
    };
    std::vector<ChevronItem> ChevronItems(std::size_t band) const;
    // Pushes the chevron of the band: drops the menu and clicks the chosen button. False when
    // the band shows no chevron.
    [[nodiscard]] bool PushChevron(std::size_t band);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam);
    Band* Find(HWND child);

    std::vector<Band> m_bands;
};

}  // namespace lumexo::host
