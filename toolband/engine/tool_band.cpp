/*
 * Keeps the ordered control list and the row of toolbar buttons in step, although the two are
 * indexed differently: a hidden control stays in m_controls but has no button. InsertControl gives
 * a control its id, attaches it and calls InsertButton, which gets the image, style, state and
 * width and then queues a layout. Layout runs from the posted WM_SIZE, from resizeEvent or
 * directly from UpdateButton, and passes the final widths to controls, buttons and rebar band.
 * Messages are traced back to a control by command id through FindControlById, so an id must be
 * unique among the living controls.
 */
#include "toolband/engine/tool_band.h"

#include <QResizeEvent>
#include <algorithm>

#include "platform/base/trace_log.h"
#include "platform/browser/band_site.h"
#include "platform/browser/web_browser.h"
#include "platform/com/variant.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/rebar.h"
#include "platform/ui/window.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control.h"
#include "toolband/engine/greyed_bitmap.h"
#include "toolband/engine/menu_control.h"

namespace lumexo {

// The toolbar's top-level controls as the collection plug-ins see: what they add is marked
// kRunTimeAdded.
class ToolBandC::Collection final : public ControlCollectionI {
  public:
    explicit Collection(ToolBandC& toolBand) : m_toolBand(toolBand) {}

    bool AddControl(std::unique_ptr<ControlC> control) override {
        if (!control)
            return false;
        // Set before the insertion, because ShowControl leaves flagged controls out of its count;
        // without the flag a plug-in's control would shift the index of every layout control
        // behind it.
        control->AddFlags(kRunTimeAdded);
        return m_toolBand.InsertControl(std::move(control), m_toolBand.m_controls.size());
    }

    bool InsertBefore(std::unique_ptr<ControlC> control, ControlC* existing) override {
        // A null or foreign `existing` gives kNotFound, since the list holds no null entries. The
        // new control is then refused and destroyed with the parameter.
        const std::size_t position = Find(existing);
        if (!control || position == kNotFound)
            return false;
        control->AddFlags(kRunTimeAdded);
        return m_toolBand.InsertControl(std::move(control), position);
    }

    bool InsertAfter(std::unique_ptr<ControlC> control, ControlC* existing) override {
        const std::size_t position = Find(existing);
        if (!control || position == kNotFound)
            return false;
        control->AddFlags(kRunTimeAdded);
        // The position after the last control equals the size of the list, which InsertControl
        // accepts as an append.
        return m_toolBand.InsertControl(std::move(control), position + 1);
    }

    void RemoveAll() override { m_toolBand.RemoveAllControls(); }
    bool Remove(ControlC* control) override { return m_toolBand.RemoveControl(control); }

    void FindByCommandName(std::string_view name, std::vector<ControlC*>& found) override {
        // The result is replaced, not extended. The pointers stay owned by the toolbar and are
        // good only until the control is removed.
        found.clear();
        if (name.empty())
            return;
        for (const auto& control : m_toolBand.m_controls) {
            if (control->GetCommand() && control->GetCommand()->GetName() == name)
                found.push_back(control.get());
        }
    }

    void FindByCaption(std::u16string_view caption, std::vector<ControlC*>& found) override {
        found.clear();
        // Without this test an empty search text would match every control that has no caption.
        if (caption.empty())
            return;
        for (const auto& control : m_toolBand.m_controls) {
            if (control->GetCaption() == caption)
                found.push_back(control.get());
        }
    }

    void FindByImageId(int id, std::vector<ControlC*>& found) override {
        found.clear();
        for (const auto& control : m_toolBand.m_controls) {
            if (control->GetImageId() == id)
                found.push_back(control.get());
        }
    }

    void GetAll(std::vector<ControlC*>& found) override {
        found.clear();
        for (const auto& control : m_toolBand.m_controls)
            found.push_back(control.get());
    }

  private:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // Compares addresses only, so it can be asked about a pointer whose control has already been
    // deleted.
    std::size_t Find(const ControlC* control) const {
        const auto& controls = m_toolBand.m_controls;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].get() == control)
                return i;
        }
        return kNotFound;
    }

    ToolBandC& m_toolBand;
};

ToolBandC* ToolBandC::Create(IWebBrowser2* browser,
                             HWND parent,
                             IInputObject* band,
                             IInputObjectSite* site) {
    QWidget* parentWidget = WidgetFromHandle(parent);
    if (!parentWidget)
        return nullptr;
    return new ToolBandC(parentWidget, browser, band, site);
}

ToolBandC::ToolBandC(QWidget* parent,
                     IWebBrowser2* browser,
                     IInputObject* band,
                     IInputObjectSite* site)
    : ToolBarCtrl(parent, kStyles),
      m_browser(browser),
      m_band(band),
      m_site(site),
      m_collection(std::make_unique<Collection>(*this)),
      // The font every toolbar starts with, kept for the controls' windows.
      m_font(DialogFont()) {
    SetExtendedStyle(kExtendedStyles);
    setFont(m_font);
    // Handles the messages sent to the toolbar itself, including the WM_SIZE that PostLayout
    // queues.
    SetWindowProc(HandleFromWidget(this), [this](HWND window, UINT message, WPARAM w, LPARAM l) {
        return OwnProcedure(window, message, w, l);
    });
    if (QWidget* rebar = parent->parentWidget()) {
        m_rebar = HandleFromWidget(rebar);
        // The earlier procedure is kept for two uses: RebarProcedure forwards to it what is not
        // for this toolbar, and the destructor puts it back.
        m_previousRebarProcedure =
            SetWindowProc(m_rebar, [this](HWND window, UINT message, WPARAM w, LPARAM l) {
                return RebarProcedure(window, message, w, l);
            });
    }
    setGeometry(0, 0, parent->width(), kButtonHeight);
    show();
}

ToolBandC::~ToolBandC() {
    // The controls go first, while the window, the image lists and the site they may still use
    // exist.
    m_controls.clear();
    if (m_rebar && WidgetFromHandle(m_rebar))
        SetWindowProc(m_rebar, m_previousRebarProcedure);
    // Members are destroyed before the base class, so the base must let go of the raw list
    // pointers here or it would be left with pointers to deleted lists.
    SetImageList(nullptr);
    SetDisabledImageList(nullptr);
}

HWND ToolBandC::GetWindow() const {
    return HandleFromWidget(const_cast<ToolBandC*>(this));
}

void ToolBandC::FocusFirstControl() {
    for (const auto& control : m_controls) {
        // A hidden control is skipped before SetFocus is tried; a shown one that refuses passes
        // the turn to the next.
        if (!(control->GetFlags() & kHidden) && control->SetFocus())
            return;
    }
}

bool ToolBandC::HasFocus() const {
    return std::any_of(m_controls.begin(), m_controls.end(), [](const auto& control) {
        return !(control->GetFlags() & kHidden) && control->HasFocus();
    });
}

ControlCollectionI* ToolBandC::GetControls() {
    return m_collection.get();
}

void ToolBandC::ShowBand(const Guid& clsid) {
    // The ideal width of 0 has no effect here, because the mask names only the style.
    SetRebarBandInfo(RBBIM_STYLE, RBBS_BREAK, 0);
    if (m_browser) {
        const VARIANT band = VARIANT::String(clsid.ToString());
        const VARIANT show = VARIANT::Bool(true);
        const VARIANT size;
        if (const HRESULT hr = m_browser->ShowBrowserBar(&band, &show, &size); FAILED(hr))
            Trace(u"toolbar: the browser did not show band %s (0x%08x)", clsid.ToString(),
                  static_cast<unsigned>(hr));
    }
}

bool ToolBandC::AddControl(std::unique_ptr<ControlC> control) {
    return control && InsertControl(std::move(control), m_controls.size());
}

// Turns a position in m_controls into a button index. With A shown, B hidden and C shown, position
// 2 (C) gives 1, as only A has a button before it.
int ToolBandC::ShownCountBefore(std::size_t position) const {
    int shown = 0;
    for (std::size_t i = 0; i < position && i < m_controls.size(); ++i) {
        if (!(m_controls[i]->GetFlags() & kHidden))
            ++shown;
    }
    return shown;
}

bool ToolBandC::InsertControl(std::unique_ptr<ControlC> control, std::size_t position) {
    // Positions past the end become an append, so callers need not check the upper bound.
    position = std::min(position, m_controls.size());
    const int shownBefore = ShownCountBefore(position);
    // The id is used up even when attaching fails below; numbering starts again only in
    // RemoveAllControls.
    const int id = TakeNextId();
    // The reference stays valid after the move, because only the owning pointer changes hands and
    // the control itself stays where it is.
    ControlC& inserted = *control;
    // The control enters the list before it is attached and gets its button: ImageIndex recognises
    // the leading logo menu by its being the only entry. The erase below relies on the same
    // position, so attaching must not add or remove controls.
    m_controls.insert(m_controls.begin() + static_cast<std::ptrdiff_t>(position),
                      std::move(control));
    if (!inserted.AttachToToolBar(this, id)) {
        m_controls.erase(m_controls.begin() + static_cast<std::ptrdiff_t>(position));
        return false;
    }
    if (!(inserted.GetFlags() & kHidden))
        InsertButton(inserted, shownBefore);
    return true;
}

// Text is shown when there is a caption and kShowCaption asks for it, or when there is no image,
// so that a button is not left blank. With TBSTYLE_EX_MIXEDBUTTONS a caption without BTNS_SHOWTEXT
// is not drawn beside the image.
std::uint8_t ToolBandC::ButtonStyle(ControlC& control, int image, bool hasCaption) const {
    const bool showText =
        (hasCaption && (control.GetDisplayStyle() & kShowCaption)) || image == I_IMAGENONE;
    switch (control.GetKind()) {
        case ControlKind::kLabel:
            return BTNS_SHOWTEXT;
        case ControlKind::kButton:
            return static_cast<std::uint8_t>(BTNS_AUTOSIZE |
                                             (control.GetFlags() & kToggleButton ? BTNS_CHECK : 0) |
                                             (showText ? BTNS_SHOWTEXT : 0));
        case ControlKind::kMenu: {
            const bool logo = control.GetFlags() & kLogoMenu;
            // A menu without a command of its own opens from its whole face. One with a command
            // gets a separate arrow, so that a click on the face still arrives as a command.
            return static_cast<std::uint8_t>(
                BTNS_AUTOSIZE |
                (control.GetFlags() & kNoCommand ? BTNS_WHOLEDROPDOWN : BTNS_DROPDOWN) |
                (showText || logo ? BTNS_SHOWTEXT : 0));
        }
        default:
            // Separators, and the placeholders that the windowed kinds cover.
            return BTNS_SEP;
    }
}

std::uint8_t ToolBandC::ButtonState(const ControlC& control) const {
    const CommandI* command = control.GetCommand();
    switch (control.GetKind()) {
        case ControlKind::kLabel:
            return TBSTATE_ENABLED;
        case ControlKind::kButton: {
            // A button without a command has nothing to run and is greyed, whereas a menu without
            // a command stays enabled because it can still open.
            const bool enabled = command && command->IsEnabled();
            // A disabled button is never shown as checked, and a command's checked state counts
            // only for toggle buttons.
            const bool checked =
                enabled && command->IsChecked() && (control.GetFlags() & kToggleButton);
            return static_cast<std::uint8_t>((enabled ? TBSTATE_ENABLED : 0) |
                                             (checked ? TBSTATE_CHECKED : 0));
        }
        case ControlKind::kMenu: {
            const bool enabled =
                (control.GetFlags() & kNoCommand) || !command || command->IsEnabled();
            return enabled ? TBSTATE_ENABLED : 0;
        }
        default:
            return 0;
    }
}

// `index` counts buttons, not entries of m_controls. The control must already have its id, which
// ties the button to it from here on.
void ToolBandC::InsertButton(ControlC& control, int index) {
    // 1. Image, caption string and id.
    const int image = ImageIndex(control, ImageReuse::kAppend);
    const std::u16string caption = control.GetCaption();
    TBBUTTON button;
    button.idCommand = control.GetId();
    button.iString = caption.empty() ? -1 : AddString(caption);
    // 2. State and style by kind (a checked toggle button is checked at once).
    const ControlKind kind = control.GetKind();
    // These kinds get an empty placeholder button: no image, no text and, through ButtonStyle, the
    // separator style. It only reserves the room that their own window covers.
    const bool windowed = kind == ControlKind::kEdit || kind == ControlKind::kReadOnly ||
                          kind == ControlKind::kComboBox;
    button.iBitmap = windowed ? I_IMAGENONE : image;
    if (windowed || kind == ControlKind::kSeparator)
        button.iString = -1;
    button.fsStyle = ButtonStyle(control, image, !caption.empty());
    button.fsState = ButtonState(control);
    // On failure the control stays in the list without a button. InsertControl still reports
    // success, and the trace is the only sign.
    if (!ToolBarCtrl::InsertButton(index, button)) {
        Trace(u"toolbar: the button of control %d cannot be inserted at %d", button.idCommand,
              index);
        return;
    }

    // 3. The width.
    QRect rect;
    if (!GetRect(button.idCommand, &rect)) {
        Trace(u"toolbar: the button of control %d has no place", button.idCommand);
        return;
    }
    // m_logoImageId was set by the ImageIndex call above, so this test has to come after it. The
    // logo button carries no image, and its own rectangle therefore says nothing about the logo's
    // size; it serves only when measuring fails.
    if (kind == ControlKind::kMenu && (control.GetFlags() & kLogoMenu) && m_logoImageId != 0) {
        const Bitmap* logo = control.GetBitmap();
        const int measured = logo ? MeasureLogo(*logo) : -1;
        control.SetWidth(measured >= 0 ? measured : rect.width());
    } else if (kind == ControlKind::kButton || kind == ControlKind::kMenu) {
        // The width the toolbar chose becomes the control's basic width, from which Layout starts
        // each time.
        control.SetWidth(rect.width());
    } else if (kind == ControlKind::kLabel && control.GetWidth() == 0) {
        // A label keeps a width it was given. Otherwise a caption that measures 40 pixels gives
        // 48, and an empty one gives 8.
        control.SetWidth(
            caption.empty() ? 8 : QFontMetrics(m_font).horizontalAdvance(ToQString(caption)) + 8);
    }
    // 4. Tool tips of buttons and menus.
    if (kind == ControlKind::kButton || kind == ControlKind::kMenu)
        SetToolTipText(button.idCommand, control.GetToolTip());
    // 5. Buttons are 22 pixels high; a toolbar whose metrics give another height tightens
    // its pad and puts the button in again.
    if (GetButtonSize().height() != kButtonHeight) {
        SetVerticalPad(-2);
        // The second insertion is tried only after the deletion succeeded, so there are never two
        // buttons with the same id.
        if (!DeleteButton(CommandToIndex(button.idCommand)) ||
            !ToolBarCtrl::InsertButton(index, button))
            Trace(u"toolbar: the button of control %d cannot be put in again", button.idCommand);
    }
    // 6. One layout after a series of insertions.
    PostLayout();
}

// Adds the control's bitmap to both image lists on demand. Every answer of I_IMAGENONE also makes
// ButtonStyle show the text instead.
int ToolBandC::ImageIndex(ControlC& control, ImageReuse reuse) {
    if (control.GetKind() == ControlKind::kSeparator)
        return 1;
    const int imageId = control.GetImageId();
    const Bitmap* bitmap = control.GetBitmap();
    if (imageId == 0 || !bitmap)
        return I_IMAGENONE;
    // The logo is the menu that was alone in the list when it got its button, or a later logo menu
    // with the same image id. It gets no list image because OnCustomDraw paints it. A logo menu
    // with another image id, added behind other controls, is treated as an ordinary one.
    if ((control.GetFlags() & kLogoMenu) &&
        ((m_controls.size() == 1 && m_controls.front().get() == &control) ||
         (m_logoImageId != 0 && m_logoImageId == imageId))) {
        m_logoImageId = imageId;
        return I_IMAGENONE;
    }
    const COLORREF mask = control.GetMaskColor();
    const QSize size(bitmap->width(), bitmap->height());
    // The first ordinary image fixes the size of the button images and of the list.
    if (!m_images) {
        if (!SetBitmapSize(size))
            Trace(u"toolbar: an image of %dx%d pixels cannot set the button size", size.width(),
                  size.height());
        m_images = std::make_unique<ImageList>(size.width(), size.height(), 0, 50);
        m_images->SetBkColor(CLR_NONE);
        SetImageList(m_images.get());
    } else if (reuse == ImageReuse::kReuseIdentical && m_images->ImageSize() == size) {
        // Compares rendered pixels, since image ids are not stored with the list. Without this
        // search each full update of a button would add another copy of its image.
        for (int i = 0; i < m_images->ImageCount(); ++i) {
            if (m_images->Render(i, mask) == *bitmap)
                return i;
        }
    }
    const int index = m_images->AddMasked(*bitmap, mask);
    if (index < 0)
        return I_IMAGENONE;
    if (!m_disabledImages) {
        // The size comes from the normal list and not from the bitmap, so that both lists have the
        // same format.
        const QSize imageSize = m_images->ImageSize();
        m_disabledImages =
            std::make_unique<ImageList>(imageSize.width(), imageSize.height(), 0, 50);
        m_disabledImages->SetBkColor(CLR_NONE);
        SetDisabledImageList(m_disabledImages.get());
    }
    // Both lists grow together, so a button's image index is the same in each.
    if (m_disabledImages->AddMasked(MakeGreyedBitmap(*bitmap, mask), mask) != index)
        Trace(u"toolbar: the greyed image of control %d is not at %d", control.GetId(), index);
    return index;
}

void ToolBandC::UpdateButton(ControlC& control, ButtonUpdate what) {
    const int id = control.GetId();
    // A hidden control has no button to change. Nothing is lost, because InsertButton reads image,
    // caption and state afresh when the control is shown.
    if (CommandToIndex(id) < 0)
        return;
    TBBUTTONINFO info;
    info.dwMask = TBIF_STATE;
    // A state update leaves image, text, style and width alone; only a whole update pays for the
    // image search and a new layout.
    if (what == ButtonUpdate::kWhole) {
        const int image = ImageIndex(control, ImageReuse::kReuseIdentical);
        const std::u16string caption = control.GetCaption();
        info.dwMask |= TBIF_IMAGE | TBIF_TEXT | TBIF_STYLE;
        info.iImage = image;
        info.text = caption;
        info.fsStyle = ButtonStyle(control, image, !caption.empty());
        // The width follows the new content again until the next layout.
        if (!(control.GetFlags() & kLogoMenu)) {
            info.dwMask |= TBIF_SIZE;
            info.cx = 0;
        }
    }
    info.fsState = ButtonState(control);
    if (!SetButtonInfo(id, info)) {
        Trace(u"toolbar: the button of control %d does not take its update", id);
        return;
    }
    // If a new caption makes a 60-pixel button 75 wide, 75 becomes its basic width and everything
    // is placed again. With an unchanged width a whole update still needs the layout, because it
    // has just cleared the size that the last layout set. A logo menu keeps its measured width.
    QRect rect;
    if (GetRect(id, &rect) && rect.width() != control.GetWidth() &&
        !(control.GetFlags() & kLogoMenu)) {
        control.SetWidth(rect.width());
        Layout(-1);
    } else if (what == ButtonUpdate::kWhole) {
        Layout(-1);
    }
}

// Two counts run side by side: `counted` covers the layout's controls, hidden ones included, and
// `shownBefore` covers the shown ones of either origin. With a shown run-time control, A shown, B
// hidden and C, index 2 finds C with shownBefore 2, the button index it needs.
void ToolBandC::ShowControl(int index, bool show) {
    ControlC* found = nullptr;
    int shownBefore = 0;
    int counted = 0;
    for (const auto& control : m_controls) {
        const bool runTimeAdded = control->GetFlags() & kRunTimeAdded;
        if (!runTimeAdded) {
            if (counted == index) {
                found = control.get();
                break;
            }
            ++counted;
        }
        if (!(control->GetFlags() & kHidden))
            ++shownBefore;
    }
    // An index below zero or past the last layout control ends here without any change.
    if (!found)
        return;
    const bool hidden = found->GetFlags() & kHidden;
    if (!show) {
        if (hidden)
            return;
        // Only the button goes. The control keeps its place, its id and its width, and Layout
        // passes over it from now on.
        found->AddFlags(kHidden);
        if (!DeleteButton(CommandToIndex(found->GetId())))
            Trace(u"toolbar: control %d had no button to hide", found->GetId());
        PostLayout();
        return;
    }
    if (!hidden)
        return;
    // The other flags must be read before kClearFlags is applied; they are then put back without
    // kHidden.
    const ControlFlags flags = found->GetFlags() & ~kHidden;
    found->AddFlags(kClearFlags);
    found->AddFlags(flags);
    // InsertButton queues the layout itself, so none is requested here.
    InsertButton(*found, shownBefore);
}

ControlC* ToolBandC::FindControlById(int id) const {
    for (const auto& control : m_controls) {
        if (ControlC* found = control->FindById(id))
            return found;
    }
    return nullptr;
}

void ToolBandC::NotifyFocus(bool focused) {
    // The site's answer changes nothing here: the focus has already moved.
    if (m_site)
        (void)m_site->OnFocusChangeIS(m_band, focused);
}

std::u16string ToolBandC::GetToolTipText(int id) const {
    const ControlC* control = FindControlById(id);
    return control ? control->GetToolTip() : std::u16string();
}

// Deletes the button first, because its id is read from the control, which the erase destroys. The
// control's image stays in the lists, so the indices held by other buttons remain right.
bool ToolBandC::RemoveControl(ControlC* control) {
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [control](const auto& entry) { return entry.get() == control; });
    if (it == m_controls.end())
        return false;
    // The index was just looked up, so the deletion cannot miss.
    if (const int index = CommandToIndex(control->GetId()); index >= 0)
        (void)DeleteButton(index);
    m_controls.erase(it);
    PostLayout();
    return true;
}

void ToolBandC::RemoveAllControls() {
    // Deleting from the left needs no index bookkeeping, and a refused deletion ends the loop
    // instead of repeating it forever.
    while (ButtonCount() > 0 && DeleteButton(0)) {
    }
    m_controls.clear();
    // Ids may start again at 1 only because no control is left that could hold an old one.
    m_nextId = 1;
    // Both logo members must be reset together: the zero lets the next leading logo menu take the
    // role, and the dropped list makes OnCustomDraw load its bitmap instead of painting the
    // previous one.
    m_logoImageId = 0;
    m_logoImages.reset();
    // Undoes the tighter pad that InsertButton may have set for the controls now gone.
    SetVerticalPad(kDefaultVerticalPad);
    SetExtendedStyle(kExtendedStyles);
}

void ToolBandC::Layout(int width) {
    if (width <= 0)
        width = this->width();
    // 1. The widths of the shown controls, and how many of them share the free width.
    int sum = 0;
    int autoSized = 0;
    for (const auto& control : m_controls) {
        if (control->GetFlags() & kHidden)
            continue;
        sum += control->GetWidth();
        if (control->IsAutoSize())
            ++autoSized;
    }
    // 2. An equal share each; the remainder of the division stays at the right end.
    const int extra = autoSized > 0 && sum < width ? (width - sum) / autoSized : 0;
    // 3. Place them left to right.
    int x = 0;
    for (const auto& control : m_controls) {
        if (control->GetFlags() & kHidden)
            continue;
        // For a width of 405, basic widths adding up to 300 and two auto-size controls, each of
        // the two gets 52 more and one pixel stays free. The share is not stored with SetWidth, so
        // it does not pile up from one layout to the next. When the controls need more than the
        // width, the share is 0 and they run past the right edge.
        const int w = control->GetWidth() + (control->IsAutoSize() ? extra : 0);
        control->Move(x, w);
        TBBUTTONINFO info;
        info.dwMask = TBIF_SIZE;
        // The toolbar button gets the same width as the control, so that placeholders and
        // following buttons stay aligned with the controls' windows.
        info.cx = w;
        if (!SetButtonInfo(control->GetId(), info))
            Trace(u"toolbar: control %d has no button to size", control->GetId());
        x += w;
    }
    // 4. The rebar shows a chevron when the band is narrower than its controls.
    SetRebarBandInfo(RBBIM_STYLE | RBBIM_IDEALSIZE, RBBS_USECHEVRON, sum);
}

// Many insertions or removals in a row cost one layout: the first call posts WM_SIZE and the
// others return until OwnProcedure has received it.
void ToolBandC::PostLayout() {
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    if (!PostMessage(GetWindow(), WM_SIZE, 0, 0)) {
        // Without this reset a single failed post would block every later request.
        m_layoutPending = false;
        Trace(u"toolbar: the layout cannot be queued");
    }
}

void ToolBandC::SetRebarBandInfo(std::uint32_t mask, std::uint32_t addStyle, int idealWidth) {
    const HWND self = GetWindow();
    // The band may belong to the direct parent or to the subclassed window above it; the first
    // band whose child is this toolbar is changed and the search ends.
    for (HWND rebar : {HandleFromWidget(parentWidget()), m_rebar}) {
        if (!rebar)
            continue;
        const auto count = static_cast<int>(SendMessage(rebar, RB_GETBANDCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            REBARBANDINFO band;
            // The current style is read first so that addStyle joins the bits already set. Styles
            // are only added here, never taken away.
            band.fMask = RBBIM_CHILD | RBBIM_STYLE;
            if (!SendMessage(rebar, RB_GETBANDINFO, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&band)) ||
                band.hwndChild != self)
                continue;
            band.fMask = mask;
            band.fStyle |= addStyle;
            band.cxIdeal = idealWidth;
            SendMessage(rebar, RB_SETBANDINFO, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(&band));
            return;
        }
    }
}

int ToolBandC::MeasureLogo(const Bitmap& logo) const {
    QWidget* parent = parentWidget();
    if (!parent)
        return -1;
    // A throwaway toolbar with the same parent and styles measures a drop-down button with an
    // image of the logo's size, without disturbing the real one. It is destroyed on return.
    ToolBarCtrl scratch(parent, kStyles);
    scratch.setGeometry(parent->rect());
    if (!scratch.SetBitmapSize(QSize(logo.width(), logo.height())))
        return -1;
    TBBUTTON button;
    button.iBitmap = 0;
    button.idCommand = 1;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_WHOLEDROPDOWN;
    QRect rect;
    if (!scratch.InsertButton(0, button) || !scratch.GetItemRect(0, &rect))
        return -1;
    // A rectangle of 40 pixels gives 32. Any negative result, -1 included, makes InsertButton fall
    // back to the real button's width.
    return rect.width() - 8;
}

void ToolBandC::OnCommand(int id) {
    if (id < kFirstRoutedId || id > kLastRoutedId)
        return;
    // An id in range that no control answers to is ignored.
    if (ControlC* control = FindControlById(id))
        control->OnClick();
}

LRESULT ToolBandC::OnNotify(const NMHDR& header) {
    switch (header.code) {
        case TBN_DROPDOWN: {
            const auto& drop = reinterpret_cast<const NMTOOLBAR&>(header);
            if (ControlC* control = FindControlById(drop.iItem)) {
                // The button's rectangle is relative to the toolbar, but the drop-down is placed
                // on the screen, so only the corner is converted and the size is kept.
                const QRect screen(mapToGlobal(drop.rcButton.topLeft()), drop.rcButton.size());
                control->ShowDropDown(screen);
            }
            return TBDDRET_DEFAULT;
        }
        case TBN_HOTITEMCHANGE: {
            const auto& hot = reinterpret_cast<const NMTBHOTITEM&>(header);
            // The old item is told before the new one. An id of 0 means that the pointer came from
            // or goes to no item, so one of the two calls is left out.
            if (hot.idOld > 0) {
                if (ControlC* control = FindControlById(hot.idOld);
                    control && control->GetCommand())
                    control->GetCommand()->HotLeave(control);
            }
            if (hot.idNew > 0) {
                if (ControlC* control = FindControlById(hot.idNew);
                    control && control->GetCommand())
                    control->GetCommand()->HotEnter(control);
            }
            return 0;
        }
        default:
            return 0;
    }
}

LRESULT ToolBandC::OwnProcedure(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // Cleared before the layout runs, so that a request made during Layout can queue
            // another one.
            m_layoutPending = false;
            Layout(-1);
            return 0;
        case WM_COMMAND:
            // The low word holds the command id; the high word carries other information.
            OnCommand(LowWord(wParam));
            return 0;
        case WM_NOTIFY:
            return lParam ? OnNotify(*reinterpret_cast<const NMHDR*>(lParam)) : 0;
        default:
            return 0;
    }
}

LRESULT ToolBandC::RebarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND self = GetWindow();
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only drop-downs from this toolbar are taken here. Other notifications, hot-item changes
        // included, go on to the rebar's earlier procedure.
        if (header->code == TBN_DROPDOWN && header->hwndFrom == self)
            return OnNotify(*header);
    }
    // For WM_COMMAND, lParam is the sending control's window. The check keeps apart other toolbars
    // in the same rebar, whose ids may have the same numbers.
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == self) {
        const int id = LowWord(wParam);
        if (id >= kFirstRoutedId && id <= kLastRoutedId) {
            OnCommand(id);
            return 0;
        }
    }
    return CallWindowProc(m_previousRebarProcedure, window, message, wParam, lParam);
}

// Painting goes in steps, each asked for by the answer to the one before: the toolbar's pre-paint
// requests the items, and an item's pre-paint requests the post-paint only for the logo menu. The
// logo is thus drawn over the finished button.
LRESULT ToolBandC::OnCustomDraw(NMCUSTOMDRAW& draw) {
    switch (draw.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            const ControlC* control = FindControlById(static_cast<int>(draw.dwItemSpec));
            if (!control)
                return CDRF_DODEFAULT;
            // A label's window draws the label.
            if (control->GetKind() == ControlKind::kLabel)
                return CDRF_SKIPDEFAULT;
            if ((control->GetFlags() & kLogoMenu) && m_logoImageId != 0)
                return CDRF_NOTIFYPOSTPAINT;
            return CDRF_DODEFAULT;
        }
        case CDDS_ITEMPOSTPAINT: {
            ControlC* control = FindControlById(static_cast<int>(draw.dwItemSpec));
            if (!control || !draw.hdc)
                return CDRF_DODEFAULT;
            // The list is built at the first painting and kept until RemoveAllControls. It is kept
            // even when the bitmap is not accepted, so the failure is traced once and not at every
            // repaint.
            if (!m_logoImages) {
                const Bitmap* logo = control->GetBitmap();
                if (!logo)
                    return CDRF_DODEFAULT;
                m_logoImages = std::make_unique<ImageList>(logo->width(), logo->height(), 0, 50);
                m_logoImages->SetBkColor(CLR_NONE);
                if (m_logoImages->AddMasked(*logo, control->GetMaskColor()) < 0)
                    Trace(u"toolbar: the logo of %dx%d pixels cannot be drawn", logo->width(),
                          logo->height());
            }
            // The logo moves from (3, 3) to (4, 4) only while the button is both under the pointer
            // and held down.
            const bool pressed = (draw.uItemState & CDIS_HOT) && (draw.uItemState & CDIS_SELECTED);
            // A logo the list did not take draws nothing; that was traced when it was added.
            (void)m_logoImages->Draw(
                *draw.hdc, 0, pressed ? QPoint(kLogoX + 1, kLogoY + 1) : QPoint(kLogoX, kLogoY));
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

void ToolBandC::resizeEvent(QResizeEvent* event) {
    ToolBarCtrl::resizeEvent(event);
    // Uses the new width from the event at once instead of queuing; a layout already pending still
    // runs afterwards.
    Layout(event->size().width());
}

}  // namespace lumexo
