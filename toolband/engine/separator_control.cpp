#include "toolband/engine/separator_control.h"

#include "platform/ui/popup_menu.h"

namespace lumexo {

SeparatorControlC::SeparatorControlC() : ControlC(ControlKind::kSeparator, nullptr, u"") {}

bool SeparatorControlC::AttachToMenu(ToolBandC* toolBand, PopupMenu* menu, int position, int id) {
    ControlC::AttachToMenu(toolBand, menu, position, id);
    menu->AppendSeparator(this);
    return true;
}

}  // namespace lumexo
