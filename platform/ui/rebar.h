#pragma once
// The rebar control's messages as its stand-in answers them: each band holds a child window, a
// style and an ideal width. The rebar belongs to the browser host; the toolbar reaches it
// through these messages only (window_message.h): wParam is the band index and lParam the
// address of a REBARBANDINFO.

#include <cstdint>

#include "platform/ui/window_message.h"

namespace lumexo {

inline constexpr UINT RB_SETBANDINFO = WM_USER + 11;
inline constexpr UINT RB_GETBANDCOUNT = WM_USER + 12;
inline constexpr UINT RB_GETBANDINFO = WM_USER + 28;

// REBARBANDINFO fields.
inline constexpr std::uint32_t RBBIM_STYLE = 0x0001;
inline constexpr std::uint32_t RBBIM_CHILD = 0x0010;
inline constexpr std::uint32_t RBBIM_IDEALSIZE = 0x0200;
// Band styles.
inline constexpr std::uint32_t RBBS_BREAK = 0x0001;       // the band starts a row of its own
inline constexpr std::uint32_t RBBS_USECHEVRON = 0x0200;  // a chevron when narrower than ideal

struct REBARBANDINFO {
    std::uint32_t fMask = 0;
    std::uint32_t fStyle = 0;
    HWND hwndChild = nullptr;
    int cxIdeal = 0;
};

}  // namespace lumexo
