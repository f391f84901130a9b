#include "toolband/engine/control.h"

#include "toolband/engine/command.h"
#include "toolband/engine/module_state.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

ControlC::ControlC(ControlKind kind, CommandI* command, std::u16string_view caption)
    : m_kind(kind),
      m_command(command),
      m_width(kind == ControlKind::kSeparator ? 6 : 0),
      m_flags(command ? 0 : kNoCommand),
      m_caption(caption) {
    if (m_command)
        m_command->AddObserver(this);
}

ControlC::~ControlC() {
    if (m_command)
        m_command->RemoveObserver(this);
}

void ControlC::RequestLayout() {
    if (m_toolBand && m_id != 0 && !m_menu)
        m_toolBand->Layout(-1);
}

void ControlC::SetDisplayStyle(DisplayStyle style) {
    m_displayStyle = style;
    RequestLayout();
}

void ControlC::AddFlags(ControlFlags flags) {
    m_flags = flags == kClearFlags ? 0 : (m_flags | flags);
    OnFlagsChanged();
    RequestLayout();
}

void ControlC::SetHeight(int pixels) {
    m_height = pixels;
    m_verticalOffset = pixels < 23 ? 0 : (pixels - 22) / 2;
    RequestLayout();
}

bool ControlC::AttachToMenu(ToolBandC* toolBand, PopupMenu* menu, int /*position*/, int id) {
    m_toolBand = toolBand;
    m_menu = menu;
    m_id = id;
    return true;
}

bool ControlC::AttachToToolBar(ToolBandC* toolBand, int id) {
    m_toolBand = toolBand;
    m_id = id;
    return true;
}

void ControlC::Move(int /*x*/, int /*width*/) {}

ControlC* ControlC::FindById(int id) {
    return id == m_id ? this : nullptr;
}

void ControlC::OnClick() {
    if (m_command)
        m_command->Click();
}

void ControlC::ShowDropDown(const QRect& /*screenRect*/) {}

std::u16string ControlC::GetCaption() {
    if (m_command && !m_command->GetText().empty()) {
        m_caption.clear();
        return m_command->GetText();
    }
    return m_caption;
}

std::u16string ControlC::GetToolTip() const {
    if (m_command && !m_command->GetToolTip().empty())
        return m_command->GetToolTip();
    return m_toolTip;
}

const Bitmap* ControlC::GetBitmap() {
    if (m_command && m_command->GetBitmap()) {
        m_imageId = 0;
        m_bitmap.reset();
        return m_command->GetBitmap();
    }
    if (!m_bitmap && m_imageId != 0)
        m_bitmap = LoadBitmapResource(ResourceModule(), m_imageId);
    return m_bitmap.get();
}

COLORREF ControlC::GetMaskColor() const {
    return m_command ? m_command->GetMaskColor() : kDefaultMaskColor;
}

int ControlC::GetImageId() {
    if (m_command && m_command->GetImageId() != 0) {
        m_bitmap.reset();
        m_imageId = 0;
        return m_command->GetImageId();
    }
    return m_imageId;
}

}  // namespace lumexo
