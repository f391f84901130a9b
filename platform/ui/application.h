#pragma once
// The user-interface thread. The stand-in's windows need one application object per process;
// the browser stand-in creates it, and code that may run first (tests, tools) makes sure of it.

namespace lumexo {

// Creates the application object when none exists yet, on the calling thread, which becomes
// the user-interface thread. False when another kind of application object (one without
// widgets) already exists.
[[nodiscard]] bool EnsureUiApplication();

// Whether the calling thread is the user-interface thread.
bool IsUiThread();

}  // namespace lumexo
