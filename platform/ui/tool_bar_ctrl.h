#pragma once
// The toolbar control of the original common controls, as a widget: one row of buttons
// (plain, check, drop-down, separators) with images from an image list, text beside the image,
// hot tracking, tool tips and per-item custom drawing. Buttons are addressed by index or by
// command id as in the original messages (TB_INSERTBUTTON, TB_SETBUTTONINFO ...).
//
// Notifications go to the parent window's message procedure (window_message.h): WM_COMMAND when
// a button is clicked, WM_NOTIFY with TBN_DROPDOWN when a drop-down part is pressed and with
// TBN_HOTITEMCHANGE when the hot button changes. Custom drawing is the control's own virtual
// OnCustomDraw, as a reflected NM_CUSTOMDRAW. User-interface thread only.

#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/hwnd.h"
#include "platform/ui/image_list.h"

namespace lumexo {

// Window styles of a toolbar.
inline constexpr std::uint32_t CCS_TOP = 0x0001;
inline constexpr std::uint32_t CCS_NORESIZE = 0x0004;
inline constexpr std::uint32_t CCS_NOPARENTALIGN = 0x0008;
inline constexpr std::uint32_t CCS_NODIVIDER = 0x0040;
inline constexpr std::uint32_t TBSTYLE_TOOLTIPS = 0x0100;
inline constexpr std::uint32_t TBSTYLE_FLAT = 0x0800;
inline constexpr std::uint32_t TBSTYLE_LIST = 0x1000;
inline constexpr std::uint32_t TBSTYLE_TRANSPARENT = 0x8000;
// Extended styles.
inline constexpr std::uint32_t TBSTYLE_EX_DRAWDDARROWS = 0x0001;
inline constexpr std::uint32_t TBSTYLE_EX_MIXEDBUTTONS = 0x0008;
// Button styles.
inline constexpr std::uint8_t BTNS_BUTTON = 0x00;
inline constexpr std::uint8_t BTNS_SEP = 0x01;
inline constexpr std::uint8_t BTNS_CHECK = 0x02;
inline constexpr std::uint8_t BTNS_DROPDOWN = 0x08;
inline constexpr std::uint8_t BTNS_AUTOSIZE = 0x10;
inline constexpr std::uint8_t BTNS_SHOWTEXT = 0x40;
inline constexpr std::uint8_t BTNS_WHOLEDROPDOWN = 0x80;
// Button states.
inline constexpr std::uint8_t TBSTATE_CHECKED = 0x01;
inline constexpr std::uint8_t TBSTATE_PRESSED = 0x02;
inline constexpr std::uint8_t TBSTATE_ENABLED = 0x04;
inline constexpr std::uint8_t TBSTATE_HIDDEN = 0x08;
// "No image".
inline constexpr int I_IMAGENONE = -2;
// TBBUTTONINFO fields.
inline constexpr std::uint32_t TBIF_IMAGE = 0x01;
inline constexpr std::uint32_t TBIF_TEXT = 0x02;
inline constexpr std::uint32_t TBIF_STATE = 0x04;
inline constexpr std::uint32_t TBIF_STYLE = 0x08;
inline constexpr std::uint32_t TBIF_COMMAND = 0x20;
inline constexpr std::uint32_t TBIF_SIZE = 0x40;
// Custom drawing.
inline constexpr std::uint32_t CDDS_PREPAINT = 0x00001;
inline constexpr std::uint32_t CDDS_POSTPAINT = 0x00002;
inline constexpr std::uint32_t CDDS_ITEM = 0x10000;
inline constexpr std::uint32_t CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr std::uint32_t CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr std::uint32_t CDIS_SELECTED = 0x01;
inline constexpr std::uint32_t CDIS_DISABLED = 0x04;
inline constexpr std::uint32_t CDIS_CHECKED = 0x08;
inline constexpr std::uint32_t CDIS_HOT = 0x40;

struct TBBUTTON {
    int iBitmap = I_IMAGENONE;  // image index; for a separator, unused
    int idCommand = 0;
    std::uint8_t fsState = 0;
    std::uint8_t fsStyle = 0;
    int iString = -1;  // index into the control's string list, -1 for no text
};

struct TBBUTTONINFO {
    std::uint32_t dwMask = 0;
    int idCommand = 0;
    int iImage = I_IMAGENONE;
    std::uint8_t fsState = 0;
    std::uint8_t fsStyle = 0;
    int cx = 0;  // 0 (when set): the width follows the content again
    std::u16string text;
};

struct NMCUSTOMDRAW {
    std::uint32_t dwDrawStage = 0;
    QPainter* hdc = nullptr;  // origin at the toolbar's client origin
    QRect rc;
    std::uintptr_t dwItemSpec = 0;  // the button's command id for item stages
    std::uint32_t uItemState = 0;
};

class ToolBarCtrl : public QWidget {
  public:
    // Metrics of the drawing, in pixels.
    static constexpr int kHorizontalPad = 4;  // each side of a button's content
    static constexpr int kImageTextGap = 4;
    static constexpr int kSeparatorWidth = 6;
    static constexpr int kSplitArrowWidth = 14;  // the arrow part of a split drop-down
    static constexpr int kWholeArrowWidth = 14;  // the arrow of a whole drop-down button
    static constexpr int kDefaultVerticalPad = 6;

    ToolBarCtrl(QWidget* parent, std::uint32_t styles);
    ~ToolBarCtrl() override;

    std::uint32_t GetStyle() const { return m_styles; }
    std::uint32_t SetExtendedStyle(std::uint32_t styles);
    std::uint32_t GetExtendedStyle() const { return m_extendedStyles; }

    // Index -1 or past the end appends. False for a negative index other than -1.
    [[nodiscard]] bool InsertButton(int index, const TBBUTTON& button);
    [[nodiscard]] bool DeleteButton(int index);
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    int CommandToIndex(int id) const;
    // The button's rectangle in client coordinates; false for a bad index or a hidden button.
    [[nodiscard]] bool GetItemRect(int index, QRect* rect) const;
    [[nodiscard]] bool GetRect(int id, QRect* rect) const;
    [[nodiscard]] bool GetButtonInfo(int id, TBBUTTONINFO* info) const;
    [[nodiscard]] bool SetButtonInfo(int id, const TBBUTTONINFO& info);
    [[nodiscard]] bool CheckButton(int id, bool checked);
    [[nodiscard]] bool EnableButton(int id, bool enabled);
    bool IsButtonChecked(int id) const;
    bool IsButtonEnabled(int id) const;
    // The text of a button as drawn ("" when none).
    std::u16string ButtonText(int id) const;

    // Adds a string to the control's string list; answers its index.
    [[nodiscard]] int AddString(std::u16string_view text);
    int StringCount() const { return static_cast<int>(m_strings.size()); }

    [[nodiscard]] bool SetBitmapSize(QSize size);
    QSize GetBitmapSize() const { return m_bitmapSize; }
    // Image lists are not owned; the caller keeps them alive while they are set.
    ImageList* SetImageList(ImageList* list);
    ImageList* GetImageList() const { return m_imageList; }
    ImageList* SetDisabledImageList(ImageList* list);
    ImageList* GetDisabledImageList() const { return m_disabledImageList; }

    // The size of a button: width of the widest button, height of every button.
    QSize GetButtonSize() const;
    // The vertical pad added to the taller of image and text to give the button height.
    void SetVerticalPad(int pad);
    int GetVerticalPad() const { return m_verticalPad; }

    // Tool tips by command id, as registered with the tool-tip control. When the pointer rests
    // on a button, the registered text is shown, or else what ToolTipTextNeeded answers.
    void SetToolTipText(int id, std::u16string_view text);
    std::u16string RegisteredToolTip(int id) const;

    int HotItem() const { return m_hotId; }
    // The id of the button under a client point, 0 when none (separators count as none).
    int ButtonAt(QPoint point) const;

    QSize sizeHint() const override;

  protected:
    // The reflected NM_CUSTOMDRAW of each painting stage; the default asks for nothing more.
    virtual LRESULT OnCustomDraw(NMCUSTOMDRAW& draw);
    // The tool tip of a button without a registered text; none by default.
    virtual std::u16string ToolTipTextNeeded(int /*id*/) const { return {}; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Button {
        int image = I_IMAGENONE;
        int id = 0;
        std::uint8_t state = 0;
        std::uint8_t style = 0;
        std::u16string text;
        int fixedWidth = 0;             // 0: from the content
        mutable int naturalWidth = -1;  // measured from the content; -1 until measured
    };

    bool TextShown(const Button& button) const;
    int NaturalWidth(const Button& button) const;
    int Width(const Button& button) const;
    int ButtonHeight() const;
    int ArrowWidth(const Button& button) const;
    bool HasSplitArrow(const Button& button) const;
    const Button* FindButton(int id) const;
    Button* FindButton(int id);
    QRect RectOf(std::size_t index) const;
    void DrawButton(QPainter& painter,
                    const Button& button,
                    const QRect& rect,
                    std::uint32_t itemState) const;
    void SetHotItem(int id, std::uint32_t flags);
    LRESULT NotifyParent(int code, void* header);
    void Relayout();
    // Forgets every button's measured width (after a change of font, bitmap size or styles).
    void ForgetMeasurements();

    std::uint32_t m_styles;
    std::uint32_t m_extendedStyles = 0;
    std::vector<Button> m_buttons;
    std::vector<std::u16string> m_strings;
    QSize m_bitmapSize{16, 15};
    ImageList* m_imageList = nullptr;
    ImageList* m_disabledImageList = nullptr;
    int m_verticalPad = kDefaultVerticalPad;
    std::map<int, std::u16string> m_toolTips;
    int m_hotId = 0;
    int m_pressedId = 0;  // the button held down by the mouse or showing its drop-down
    bool m_inDropDown = false;
};

}  // namespace lumexo
