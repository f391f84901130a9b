#pragma once
// The toolbar window that the browser shows as the band. It holds the top-level controls in
// order, gives each a command id (from 1), turns buttons, menus and separators into toolbar
// buttons and reserves room for the controls with windows of their own, distributes the width,
// keeps the image lists (normal and greyed), draws the leading logo menu itself, routes clicks,
// drop-downs and hot-item changes to the controls, and reports the keyboard focus.
//
// Command messages and notifications reach it on two paths, both handled by OnCommand and
// OnNotify: through its parent (the reflection window passes them on to the toolbar's own
// procedure) and through the rebar, which the toolbar subclasses while it lives (drop-downs and
// command ids 1 to 1000 only). User-interface thread only.

#include <QFont>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/guid.h"
#include "platform/com/com_ptr.h"
#include "platform/ui/tool_bar_ctrl.h"
#include "platform/ui/window_message.h"
#include "toolband/engine/browser_forward.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/control_flags.h"

namespace lumexo {

class ControlC;

class ToolBandI {
  public:
    virtual ~ToolBandI() = default;
    virtual HWND GetWindow() const = 0;
    // Asks each shown control in order to take the focus until one does.
    virtual void FocusFirstControl() = 0;
    // Whether any shown control has the focus.
    virtual bool HasFocus() const = 0;
    virtual ControlCollectionI* GetControls() = 0;
    // Gives the toolbar's rebar band a row of its own and asks the browser to show the band
    // (IWebBrowser2::ShowBrowserBar).
    virtual void ShowBand(const Guid& clsid) = 0;
};

class ToolBandC final : public ToolBarCtrl, public ToolBandI {
  public:
    // Command ids of controls and menu items that are routed to the controls.
    static constexpr int kFirstRoutedId = 1;
    static constexpr int kLastRoutedId = 1000;
    static constexpr int kButtonHeight = 22;
    static constexpr int kLogoX = 3;
    static constexpr int kLogoY = 3;
    static constexpr std::uint32_t kStyles = CCS_TOP | CCS_NORESIZE | CCS_NOPARENTALIGN |
                                             CCS_NODIVIDER | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT |
                                             TBSTYLE_LIST | TBSTYLE_TRANSPARENT;
    static constexpr std::uint32_t kExtendedStyles =
        TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS;

    // Creates the toolbar as a child of `parent` (the reflection window), owned by that
    // window, and subclasses the parent's parent (the rebar) when there is one. Null when the
    // parent window does not exist.
    static ToolBandC* Create(IWebBrowser2* browser,
                             HWND parent,
                             IInputObject* band,
                             IInputObjectSite* site);
    // Gives the rebar its procedure back, drops the image lists and destroys the window.
    ~ToolBandC() override;

    // ToolBandI.
    HWND GetWindow() const override;
    void FocusFirstControl() override;
    bool HasFocus() const override;
    ControlCollectionI* GetControls() override;
    void ShowBand(const Guid& clsid) override;

    // Appends a control of the layout (not marked kRunTimeAdded) and shows it unless hidden.
    // False when its window cannot be created; the control is then deleted.
    [[nodiscard]] bool AddControl(std::unique_ptr<ControlC> control);
    // Shows or hides the index-th control, counting only controls of the layout (not those
    // added at run time); a shown control returns to its visible position.
    void ShowControl(int index, bool show);
    // The first top-level control whose FindById answers (menus search their items).
    ControlC* FindControlById(int id) const;
    // Tells the band site that a control took (true) or gave up (false) the keyboard focus
    // (IInputObjectSite::OnFocusChangeIS with the band).
    void NotifyFocus(bool focused);
    // The tool tip of the control with that id, else "".
    std::u16string GetToolTipText(int id) const;

    // Distributes `width` (≤ 0: the client width): every shown control gets its width, the
    // auto-size ones an equal share of what is left (integer division); what remains stays
    // empty at the right end. Tells the rebar band its ideal width (the sum of the widths).
    void Layout(int width);
    // Whether a layout has been requested and not yet run.
    bool IsLayoutPending() const { return m_layoutPending; }
    // The next command id; every control and menu item takes one.
    int TakeNextId() { return m_nextId++; }
    int NextId() const { return m_nextId; }
    // The control's index in the normal (and disabled) image list, I_IMAGENONE (-2) for none,
    // 1 for a separator. With kReuseIdentical, an identical image already in the list is
    // answered instead of a new one.
    enum class ImageReuse { kAppend, kReuseIdentical };
    int ImageIndex(ControlC& control, ImageReuse reuse);
    // Rewrites a button's or top-level menu's toolbar button (Update of those controls).
    void UpdateButton(ControlC& control, ButtonUpdate what);

    // The two notification paths end here.
    void OnCommand(int id);
    LRESULT OnNotify(const NMHDR& header);

    const QFont& bandFont() const { return m_font; }
    int logoImageId() const { return m_logoImageId; }
    HWND rebar() const { return m_rebar; }

  protected:
    LRESULT OnCustomDraw(NMCUSTOMDRAW& draw) override;
    std::u16string ToolTipTextNeeded(int id) const override { return GetToolTipText(id); }
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Collection;

    ToolBandC(QWidget* parent, IWebBrowser2* browser, IInputObject* band, IInputObjectSite* site);

    [[nodiscard]] bool InsertControl(std::unique_ptr<ControlC> control, std::size_t position);
    void InsertButton(ControlC& control, int index);
    [[nodiscard]] bool RemoveControl(ControlC* control);
    void RemoveAllControls();
    int ShownCountBefore(std::size_t position) const;
    std::uint8_t ButtonStyle(ControlC& control, int image, bool hasCaption) const;
    std::uint8_t ButtonState(const ControlC& control) const;
    int MeasureLogo(const Bitmap& logo) const;
    void PostLayout();
    void SetRebarBandInfo(std::uint32_t mask, std::uint32_t addStyle, int idealWidth);
    LRESULT OwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT RebarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ComPtr<IWebBrowser2> m_browser;
    IInputObject* m_band;  // the band owns the toolbar: no reference is held
    ComPtr<IInputObjectSite> m_site;
    std::vector<std::unique_ptr<ControlC>> m_controls;
    std::unique_ptr<Collection> m_collection;
    int m_nextId = 1;
    QFont m_font;
    int m_logoImageId = 0;
    std::unique_ptr<ImageList> m_logoImages;
    std::unique_ptr<ImageList> m_images;
    std::unique_ptr<ImageList> m_disabledImages;
    bool m_layoutPending = false;
    HWND m_rebar = nullptr;
    WindowProc m_previousRebarProcedure;
};

}  // namespace lumexo
