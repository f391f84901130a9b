#pragma once
// Commands: the behaviour behind toolbar controls. A command publishes its state (enabled,
// text, tool tip, image, items with a selection, checked) to the controls that observe it,
// and receives what the user does through them. Commands are found by their dotted name
// ("ToolBand.Nop", "Lumexo.Home") in a command set. User-interface thread only; observers are
// called synchronously from the setters.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class CommandContainerI;
class CommandObserverI;
class ControlI;

// The transparent colour of command bitmaps unless a command says otherwise: RGB(240, 240, 226).
inline constexpr COLORREF kDefaultMaskColor = Rgb(240, 240, 226);
// Tool tips are cut to this many characters.
inline constexpr std::size_t kMaxToolTipLength = 1024;

// The items of a combo box command and the index of the selected one (-1: none).
struct CommandItems {
    std::vector<std::u16string> strings;
    int selection = -1;
};

class CommandI {
  public:
    virtual ~CommandI() = default;

    // Observers are not owned. AddObserver appends without a duplicate check; RemoveObserver
    // removes every occurrence, also while the observers are being notified.
    virtual void AddObserver(CommandObserverI* observer) = 0;
    virtual void RemoveObserver(CommandObserverI* observer) = 0;

    // The user activated a control: flips the checked state, runs OnExecute, then notifies
    // OnCheckedChanged. Every command is a two-state toggle.
    virtual void Click() = 0;
    // The user entered or chose a text (edit, combo box): the text is taken without a
    // notification, an item equal to it becomes the selection, OnTextEntered runs, then every
    // observer hears OnSelectionChanged followed by OnTextChanged.
    virtual void EnterText(std::u16string_view text) = 0;
    // A combo box list is about to drop down: runs OnDropDown, which may refill the items.
    virtual void DropDown() = 0;
    // Sets the text without any notification or hook (what is being typed).
    virtual void StoreText(std::u16string_view text) = 0;
    // A combo box list closed without a confirmed choice (the control has already restored
    // its previous selection or text): runs OnCloseUp.
    virtual void CloseUp() = 0;
    // The mouse entered or left the control's toolbar button: runs OnHotEnter / OnHotLeave.
    virtual void HotEnter(ControlI* control) = 0;
    virtual void HotLeave(ControlI* control) = 0;

    virtual bool IsEnabled() const = 0;
    // Bitmap resource number, 0 for none.
    virtual int GetImageId() const = 0;
    // The loaded bitmap of GetImageId, or null.
    virtual const Bitmap* GetBitmap() const = 0;
    virtual COLORREF GetMaskColor() const = 0;
    virtual const std::u16string& GetText() const = 0;
    virtual const std::u16string& GetToolTip() const = 0;
    virtual const CommandItems& GetItems() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual bool IsChecked() const = 0;

    // Hooks for the behaviour of a command; they do nothing by default.
    virtual void OnExecute() = 0;
    virtual void OnTextEntered(std::u16string_view text) = 0;
    virtual void OnDropDown() = 0;
    virtual void OnCloseUp() = 0;
    virtual void OnHotEnter(ControlI* control) = 0;
    virtual void OnHotLeave(ControlI* control) = 0;
};

// The base of every command. Derived commands set their state with the setters below, each of
// which notifies the observers, in list order, only when the value really changes.
class CommandC : public CommandI {
  public:
    CommandC();
    ~CommandC() override;
    CommandC(const CommandC&) = delete;
    CommandC& operator=(const CommandC&) = delete;

    void AddObserver(CommandObserverI* observer) override;
    void RemoveObserver(CommandObserverI* observer) override;
    void Click() override;
    void EnterText(std::u16string_view text) override;
    void DropDown() override;
    void StoreText(std::u16string_view text) override;
    void CloseUp() override;
    void HotEnter(ControlI* control) override;
    void HotLeave(ControlI* control) override;
    bool IsEnabled() const override { return m_enabled; }
    int GetImageId() const override { return m_imageId; }
    const Bitmap* GetBitmap() const override { return m_bitmap.get(); }
    COLORREF GetMaskColor() const override { return m_maskColor; }
    const std::u16string& GetText() const override { return m_text; }
    const std::u16string& GetToolTip() const override { return m_toolTip; }
    const CommandItems& GetItems() const override { return m_items; }
    const std::string& GetName() const override { return m_name; }
    bool IsChecked() const override { return m_checked; }
    void OnExecute() override {}
    void OnTextEntered(std::u16string_view /*text*/) override {}
    void OnDropDown() override {}
    void OnCloseUp() override {}
    void OnHotEnter(ControlI* /*control*/) override {}
    void OnHotLeave(ControlI* /*control*/) override {}

    // Stores the context, the browser and the browser's frame window (none owned), then runs
    // OnAttach.
    virtual void Attach(CommandContainerI* context, IWebBrowser2* browser, HWND window);
    virtual void OnAttach() {}

    void SetName(std::string_view name);
    void SetEnabled(bool enabled);
    // When the id or the colour differ: stores both and loads bitmap `id` from the module's
    // resources (none for 0 or a missing resource), replacing the previous bitmap.
    void SetImage(int id, COLORREF maskColor = kDefaultMaskColor);
    // Exact comparison: a text differing only in case is a change.
    void SetText(std::u16string_view text);
    // Keeps the first kMaxToolTipLength characters.
    void SetToolTip(std::u16string_view text);
    // When different: selects `index`; an index within the items also sets the text to that
    // item (without a text notification).
    void SetSelection(int index);
    // `position` -1 (or past the end) appends; otherwise inserts before that item. No
    // notification.
    void InsertItem(std::u16string_view text, int position = -1);
    // SetSelection(-1), then removes every item.
    void ClearItems();

    CommandContainerI* context() const { return m_context; }
    IWebBrowser2* browser() const { return m_browser; }
    HWND window() const { return m_window; }

  private:
    void Notify(void (CommandObserverI::*notification)());

    std::vector<CommandObserverI*> m_observers;
    bool m_enabled = false;
    int m_imageId = 0;
    std::unique_ptr<Bitmap> m_bitmap;
    COLORREF m_maskColor = kDefaultMaskColor;
    std::u16string m_text;
    std::u16string m_toolTip;
    CommandItems m_items;
    std::string m_name;
    bool m_checked = false;
    CommandContainerI* m_context = nullptr;
    IWebBrowser2* m_browser = nullptr;
    HWND m_window = nullptr;
};

}  // namespace lumexo
