#pragma once
// The module whose resources this code loads: the module it is linked into (Lumexo.dll, a
// plug-in, or a test program), as the original's module state gives every module its own
// resource handle. On this platform nothing else of that state needs switching.

#include "platform/system/module.h"

namespace lumexo {

HMODULE ResourceModule();

}  // namespace lumexo
