#pragma once
// The rebar of a browser window: rows of bands, each band a child window with the sizes its
// band object gave. A band with a row of its own ("break") starts a new row; the bands of a
// row share its width, each getting at least its minimum and the last one what is left. The
// rebar answers the rebar messages of platform/ui/rebar.h, through which a band's toolbar
// reads and changes its own band. User-interface thread only.

#include <QWidget>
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
    };
    const std::vector<Band>& Bands() const { return m_bands; }
    // The rows as laid out: the index of each band's row, -1 for a hidden band.
    std::vector<int> RowsOfBands() const;
    void Relayout();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam);
    Band* Find(HWND child);

    std::vector<Band> m_bands;
};

}  // namespace lumexo::host
