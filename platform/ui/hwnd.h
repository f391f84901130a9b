#pragma once
// The window handle of the user-interface stand-in, kept free of the toolkit so that code
// without a user interface (commands, contexts, plug-in contracts) can hold and pass windows.
// A handle is the address of a window object; window.h converts between the two.

#include <cstdint>

namespace lumexo {

struct WindowHandleTag;
using HWND = WindowHandleTag*;

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

}  // namespace lumexo
