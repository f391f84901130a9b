#pragma once
// The kinds of toolbar controls, their flags and display style, as the layout document sets
// them.

#include <cstdint>

namespace lumexo {

// What rewriting a control's toolbar button covers: its state (enabled, checked) alone, or its
// image, text and style as well.
enum class ButtonUpdate { kStateOnly, kWhole };

// Also the index of the layout element that creates the kind.
enum class ControlKind {
    kSeparator = 0,
    kLabel = 1,
    kButton = 2,
    kEdit = 3,
    kReadOnly = 4,
    kComboBox = 5,
    kMenu = 6,
};

using ControlFlags = std::uint32_t;
inline constexpr ControlFlags kAutoSize = 0x00000001;      // takes a share of the free width
inline constexpr ControlFlags kFixedList = 0x00000002;     // a combo box whose text is not typed
inline constexpr ControlFlags kLogoMenu = 0x00000004;      // the leading image menu
inline constexpr ControlFlags kToggleButton = 0x00000008;  // shows the checked state
inline constexpr ControlFlags kRunTimeAdded = 0x20000000;  // added by a plug-in at run time
inline constexpr ControlFlags kNoCommand = 0x40000000;     // bound to no command of its own
inline constexpr ControlFlags kHidden = 0x80000000;        // not shown on the toolbar
// Passed to AddFlags, clears every flag instead.
inline constexpr ControlFlags kClearFlags = 0xFFFFFFFF;

using DisplayStyle = std::uint32_t;
inline constexpr DisplayStyle kShowCaption = 1;
inline constexpr DisplayStyle kHasImage = 2;

}  // namespace lumexo
