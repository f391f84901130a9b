#pragma once
// Top-level windows across the processes of one session, as the original platform's window
// manager lets any program of the desktop list them, read their class names and post them
// WM_CLOSE.
//
// A session is the profile ($LUMEXO_HOME): a process that shares its windows listens on a
// socket in the profile's "windows" folder (mode 0700, so only the profile's user reaches it)
// and answers two requests: the list of its top-level windows with their class names, and
// WM_CLOSE for one of them. Windows of other processes get handles of their own (never
// addresses of this process), which GetClassName and PostMessage understand; WidgetFromHandle
// answers null for them. Only WM_CLOSE crosses processes: other messages carry addresses.
//
// User-interface thread only. A process that does not answer within a short time limit is
// left out of the list.

#include <functional>
#include <string>

#include "platform/ui/hwnd.h"

namespace lumexo {

// Makes this process's top-level windows visible to the other processes of the session until
// the application ends. False when the session folder or its socket cannot be made.
[[nodiscard]] bool ShareTopLevelWindows();

// Calls `callback` for each top-level window of this process and of the processes sharing
// theirs, until it answers false. False when the callback stopped the enumeration.
using WindowEnumCallback = std::function<bool(HWND window)>;
bool EnumWindows(const WindowEnumCallback& callback);

// Copies the window's class name into `buffer` (at most `capacity` - 1 characters and a
// terminating zero) and answers the characters copied; 0 for a window without a class name or
// one that is gone.
int GetClassName(HWND window, char16_t* buffer, int capacity);

// Whether `window` is a handle of another process's window.
bool IsRemoteWindow(HWND window);
// Delivers a message to another process's window (only WM_CLOSE; false for others, and when
// the process cannot be reached).
[[nodiscard]] bool PostRemoteMessage(HWND window, UINT message);

}  // namespace lumexo
