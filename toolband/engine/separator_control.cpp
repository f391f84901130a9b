/*
 * Builds a control with no command and no caption, and appends its menu line only after the base
 * class has accepted the attachment.
 */
#include "toolband/engine/separator_control.h"

#include "platform/ui/popup_menu.h"

namespace lumexo {

SeparatorControlC::SeparatorControlC() : ControlC(ControlKind::kSeparator, nullptr, u"") {}

bool SeparatorControlC::AttachToMenu(ToolBandC* toolBand, PopupMenu* menu, int position, int id) {
    if (!ControlC::AttachToMenu(toolBand, menu, position, id))
        return false;
    menu->AppendSeparator(this);
    return true;
}

}  // namespace lumexo
