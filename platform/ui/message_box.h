#pragma once
// Message boxes with the original platform's flags and results: a text, a title (the window's
// caption), one of three button sets, an optional icon and an owner window. Modal; a prepared
// answer (automation.h) is taken instead of blocking when one is queued.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/hwnd.h"

namespace lumexo {

// Buttons.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
// Icons.
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;

inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONMASK = 0x000000F0;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// One message box as it was shown, for tests and headless scripts.
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string title;
    UINT type = 0;
    int answer = 0;
};

// Shows the box and answers the button chosen: IDOK, IDCANCEL, IDYES or IDNO. Closing a box
// that has a Cancel button answers IDCANCEL, a Yes-No box IDNO, an OK box IDOK. Button sets other
// than the three above show OK. Runs on the user-interface thread.
int MessageBox(HWND owner, std::u16string_view text, std::u16string_view title, UINT type);

}  // namespace lumexo
