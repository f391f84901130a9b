#pragma once
// The browser side of a toolbar, as far as the toolbar tests need it: a frame window ("IEFrame")
// holding a rebar with one band, the hidden reflection window and the toolbar created in it.
// Like the browser's band site, the host can re-parent the toolbar into the rebar; the rebar
// records the band information the toolbar gives it.

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/browser/band_site.h"
#include "platform/ui/rebar.h"
#include "toolband/engine/tool_band.h"

namespace lumexo::test {

// The band site's focus notifications, recorded.
class RecordingSite final : public IInputObjectSite {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }  // owned by the host
    HRESULT OnFocusChangeIS(IUnknown* band, bool focused) override {
        bands.push_back(band);
        changes.push_back(focused);
        return S_OK;
    }
    std::vector<IUnknown*> bands;
    std::vector<bool> changes;

  private:
    ULONG m_references = 0;
};

class BandHost {
  public:
    enum class Parent { kReflectionWindow, kRebar };

    explicit BandHost(int width = 600, Parent parent = Parent::kRebar);
    ~BandHost();

    QWidget& frame() { return *m_frame; }
    QWidget& rebar() { return *m_rebar; }
    QWidget& reflection() { return *m_reflection; }
    ToolBandC& toolBand() { return *m_toolBand; }
    const REBARBANDINFO& band() const { return m_band; }
    int bandInfoUpdates() const { return m_bandInfoUpdates; }
    // Focus changes the toolbar reported to the site.
    const std::vector<bool>& focusChanges() const { return m_site.changes; }
    // The last focus change reported, if any.
    std::optional<bool> lastFocusChange() const {
        return m_site.changes.empty() ? std::nullopt : std::optional<bool>(m_site.changes.back());
    }
    RecordingSite& site() { return m_site; }

    // Runs the posted messages (the toolbar's pending layout among them).
    void Pump();

  private:
    RecordingSite m_site;  // outlives the toolbar, which holds a reference
    std::unique_ptr<QWidget> m_frame;
    QWidget* m_rebar = nullptr;
    QWidget* m_reflection = nullptr;
    ToolBandC* m_toolBand = nullptr;
    REBARBANDINFO m_band;
    int m_bandInfoUpdates = 0;
};

}  // namespace lumexo::test
