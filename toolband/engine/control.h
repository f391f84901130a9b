#pragma once
// Controls: the view of one command on the toolbar (a toolbar button, or a placeholder whose
// width the control's own child window fills) or in a menu. A control observes its command,
// turns its notifications into window updates and forwards what the user does to it. It
// never outlives its command. User-interface thread only.

#include <QRect>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/bitmap.h"
#include "toolband/engine/command_observer.h"
#include "toolband/engine/control_flags.h"

class QWidget;

namespace lumexo {

class CommandI;
class ControlC;
class ControlCollectionI;
class PopupMenu;
class ToolBandC;

class ControlI {
  public:
    virtual ~ControlI() = default;
    virtual ControlKind GetKind() const = 0;
    virtual ControlC* GetControl() = 0;
    // Each of these re-lays out the toolbar when the control is attached to it.
    virtual void SetDisplayStyle(DisplayStyle style) = 0;
    // ORs the flags in; kClearFlags clears them all instead.
    virtual void AddFlags(ControlFlags flags) = 0;
    virtual void SetWidth(int pixels) = 0;
    // Also sets the vertical offset: 0 below 23 pixels, else (height - 22) / 2.
    virtual void SetHeight(int pixels) = 0;
    // The bitmap resource number of the control's own image.
    virtual void SetImageId(int id) = 0;
    virtual void SetToolTip(std::u16string_view text) = 0;
    // A menu's items; null for other kinds.
    virtual ControlCollectionI* GetCollection() = 0;
    virtual CommandI* GetCommand() const = 0;
    // The child window of a label, edit, read-only or combo box control; null for others.
    virtual QWidget* GetWindow() const = 0;
};

class ControlC : public ControlI, public CommandObserverI {
  public:
    // Registers as an observer of `command`; without a command the control carries kNoCommand.
    ControlC(ControlKind kind, CommandI* command, std::u16string_view caption);
    // Deregisters from the command.
    ~ControlC() override;
    ControlC(const ControlC&) = delete;
    ControlC& operator=(const ControlC&) = delete;

    ControlKind GetKind() const override { return m_kind; }
    ControlC* GetControl() override { return this; }
    void SetDisplayStyle(DisplayStyle style) override;
    void AddFlags(ControlFlags flags) override;
    void SetWidth(int pixels) override { m_width = pixels; }
    void SetHeight(int pixels) override;
    void SetImageId(int id) override { m_imageId = id; }
    void SetToolTip(std::u16string_view text) override { m_toolTip = std::u16string(text); }
    ControlCollectionI* GetCollection() override { return nullptr; }
    CommandI* GetCommand() const override { return m_command; }
    QWidget* GetWindow() const override { return nullptr; }

    // Becomes an item of a popup menu at `position` (-1 appends). False when the kind cannot.
    [[nodiscard]] virtual bool AttachToMenu(ToolBandC* toolBand,
                                            PopupMenu* menu,
                                            int position,
                                            int id);
    // Becomes a control of the toolbar with command id `id`; windowed kinds create their
    // window here and fail when they cannot.
    [[nodiscard]] virtual bool AttachToToolBar(ToolBandC* toolBand, int id);
    // Places the control's window at toolbar position x with the given width.
    virtual void Move(int x, int width);
    virtual void OnUpdateUI() {}
    // This control when the id is its own; a menu also searches its items, depth first.
    virtual ControlC* FindById(int id);
    // Click() on the command.
    virtual void OnClick();
    // Menus show their popup at the rectangle (screen coordinates).
    virtual void ShowDropDown(const QRect& screenRect);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsAutoSize() const { return (m_flags & kAutoSize) != 0; }
    // The command's text when non-empty (the control's own caption is then dropped), else the
    // control's own caption.
    std::u16string GetCaption();
    // The command's tool tip when non-empty, else the control's own.
    std::u16string GetToolTip() const;
    // The command's bitmap when it has one (the control's own image is then dropped), else the
    // control's own image number, loaded once from the module.
    const Bitmap* GetBitmap();
    COLORREF GetMaskColor() const;
    // The command's image number when non-zero (the control's own is then dropped), else its
    // own.
    int GetImageId();
    ControlFlags GetFlags() const { return m_flags; }
    DisplayStyle GetDisplayStyle() const { return m_displayStyle; }
    // The toolbar command id, 0 before attaching.
    int GetId() const { return m_id; }
    // Gives the keyboard focus to the control's window; false for kinds without one.
    [[nodiscard]] virtual bool SetFocus() { return false; }
    virtual bool HasFocus() const { return false; }

    // Observer reactions; each kind overrides what it shows.
    void OnEnabledChanged() override {}
    void OnImageChanged() override {}
    void OnToolTipChanged() override {}
    void OnTextChanged() override {}
    void OnSelectionChanged() override {}
    void OnCheckedChanged() override {}

    int verticalOffset() const { return m_verticalOffset; }
    ToolBandC* toolBand() const { return m_toolBand; }
    PopupMenu* popupMenu() const { return m_menu; }
    const std::u16string& ownCaption() const { return m_caption; }

  protected:
    // Re-lays out the toolbar when attached to it.
    void RequestLayout();
    // The windowed kinds show or hide their window by the kHidden flag.
    virtual void OnFlagsChanged() {}

    ToolBandC* m_toolBand = nullptr;
    PopupMenu* m_menu = nullptr;  // the popup menu this control is an item of
    int m_id = 0;

  private:
    ControlKind m_kind;
    CommandI* m_command;  // not owned
    DisplayStyle m_displayStyle = 0;
    int m_verticalOffset = 0;
    int m_width;
    int m_height = 22;
    ControlFlags m_flags;
    int m_imageId = 0;
    std::unique_ptr<Bitmap> m_bitmap;
    std::u16string m_caption;
    std::u16string m_toolTip;
};

}  // namespace lumexo
