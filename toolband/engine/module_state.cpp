#include "toolband/engine/module_state.h"

namespace lumexo {

HMODULE ResourceModule() {
    // The address of this function lies in whichever module the code was linked into.
    return GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ResourceModule));
}

}  // namespace lumexo
