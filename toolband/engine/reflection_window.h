#pragma once
// The hidden window between the rebar and the toolbar: "OrvaneReflectionWindow", child id 8,
// covering the rebar's client area. The toolbar is created as its child, so the toolbar's
// command messages and notifications arrive here and are passed on to the window they came
// from, whose own procedure handles them.

class QWidget;

namespace lumexo {

inline constexpr int kReflectionWindowId = 8;
inline constexpr const char16_t* kReflectionWindowName = u"OrvaneReflectionWindow";

// Creates the window as a hidden child of `rebar` (owned by it); null when `rebar` is null.
QWidget* CreateReflectionWindow(QWidget* rebar);

}  // namespace lumexo
