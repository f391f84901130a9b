#pragma once
// The browser side of a toolbar, as far as the toolbar tests need it: a frame window ("IEFrame")
// holding a rebar with one band, the hidden reflection window and the toolbar created in it.
// Like the browser's band site, the host can re-parent the toolbar into the rebar; the rebar
// records the band information the toolbar gives it.

#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ui/rebar.h"
#include "toolband/tool_band.h"

namespace lumexo::test {

class BandHost {
  public:
    enum class Parent { ReflectionWindow, Rebar };

    explicit BandHost(int width = 600, Parent parent = Parent::Rebar);
    ~BandHost();

    QWidget& frame() { return *m_frame; }
    QWidget& rebar() { return *m_rebar; }
    QWidget& reflection() { return *m_reflection; }
    ToolBandC& toolBand() { return *m_toolBand; }
    const REBARBANDINFO& band() const { return m_band; }
    int bandInfoUpdates() const { return m_bandInfoUpdates; }
    // Focus changes the toolbar reported to the site.
    const std::vector<bool>& focusChanges() const { return m_focusChanges; }

    // Runs the posted messages (the toolbar's pending layout among them).
    void Pump();

  private:
    std::unique_ptr<QWidget> m_frame;
    QWidget* m_rebar = nullptr;
    QWidget* m_reflection = nullptr;
    ToolBandC* m_toolBand = nullptr;
    REBARBANDINFO m_band;
    int m_bandInfoUpdates = 0;
    std::vector<bool> m_focusChanges;
};

}  // namespace lumexo::test
