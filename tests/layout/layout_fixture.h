#pragma once
// A toolbar as the browser hosts it (frame window "IEFrame", rebar, hidden reflection window,
// the toolbar re-parented into the rebar), a generic toolband context that answers the layout
// URL and storage the way the product's does, and plain commands registered under the fifteen
// product names. The test program carries the built-in layout and the bitmaps.

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_profile.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control.h"
#include "toolband/engine/tool_band.h"
#include "toolband/layout/tool_band_context.h"

namespace lumexo::test {

inline constexpr char16_t kProductKey[] =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
inline constexpr char16_t kLayoutValue[] = u"DisabledCommands";

// The fifteen commands of the product.
inline constexpr const char* kProductCommandNames[] = {
    "Lumexo.ComboBrowser",  "Lumexo.ViewMode",        "Lumexo.SelectProxy", "Lumexo.SecurityLevel",
    "Lumexo.EditTypedUrls", "Lumexo.EditVisitedUrls", "Lumexo.EditCache",   "Lumexo.EditAutoFill",
    "Lumexo.CookiePreview", "Lumexo.EditCookie",      "Lumexo.Home",        "Lumexo.Help",
    "Lumexo.ProxyMgr",      "Lumexo.Harvest",         "Lumexo.About",
};

// A command that does nothing but count its clicks.
class PlainCommand final : public CommandC {
  public:
    explicit PlainCommand(const char* name) {
        SetName(name);
        SetEnabled(true);
    }
    void OnExecute() override { ++executed; }
    int executed = 0;
};

class LayoutContext final : public ToolBandContextC {
  public:
    std::u16string GetLayoutUrl() const override { return layoutUrl; }
    LayoutStorage GetLayoutStorage() const override {
        return {HKEY_CURRENT_USER, kProductKey, kLayoutValue};
    }
    std::u16string layoutUrl;
};

class LayoutHost {
  public:
    explicit LayoutHost(int width);
    ~LayoutHost();
    QWidget& frame() { return *m_frame; }
    ToolBandC& toolBand() { return *m_toolBand; }
    void Pump();

  private:
    std::unique_ptr<QWidget> m_frame;
    ToolBandC* m_toolBand = nullptr;
};

// The res: URL of the built-in layout in this test program.
std::u16string BuiltInLayoutUrl();
// The stored copy's bytes, empty when there is none.
std::string StoredLayoutBytes();
void StoreLayoutBytes(const std::string& bytes);

class LayoutFixture : public ::testing::Test {
  protected:
    explicit LayoutFixture(int width = 1100);
    void TearDown() override;

    // Registers ToolBand.* and the fifteen product commands (unless `skip` names one).
    void RegisterCommands(const std::vector<std::string>& skip = {});
    // Registers the plug-ins of a folder holding only a copy of TestPlugIn.dll.
    void LoadTestPlugIn();
    // Writes a layout document to a file of the profile and points the context at it.
    void UseLayoutText(const std::string& text);

    // The top-level controls, in order.
    std::vector<ControlC*> TopLevel();
    // A menu's items, in order.
    static std::vector<ControlC*> Items(ControlC* menu);
    // Whether the control has a toolbar button (it is shown).
    bool HasButton(const ControlC* control);

    TempProfile m_profile;
    LayoutContext m_context;  // declared before the host: commands outlive controls
    LayoutHost m_host;
};

}  // namespace lumexo::test
