#pragma once
// The interfaces between a browser and the bands it hosts in its rebar: the band is sited
// (IObjectWithSite) with a site that answers its window (IOleWindow), services such as the
// browser (IServiceProvider) and focus changes (IInputObjectSite); the band answers its window
// and size (IOleWindow, IDockingWindow, IDeskBand) and takes focus and keys (IInputObject).

#include <cstdint>
#include <string>

#include "platform/com/unknown.h"
#include "platform/ui/hwnd.h"
#include "platform/ui/key_message.h"

namespace lumexo {

struct IOleWindow : IUnknown {
    static constexpr IID kIid{0x00000114,
                              0x0000,
                              0x0000,
                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    [[nodiscard]] virtual HRESULT GetWindow(HWND* window) = 0;
    [[nodiscard]] virtual HRESULT ContextSensitiveHelp(bool enterMode) = 0;

  protected:
    ~IOleWindow() = default;
};

struct IDockingWindow : IOleWindow {
    static constexpr IID kIid{0x012DD920,
                              0x7B26,
                              0x11D0,
                              {0x8C, 0xA9, 0x00, 0xA0, 0xC9, 0x2D, 0xBF, 0xE8}};
    [[nodiscard]] virtual HRESULT ShowDW(bool show) = 0;
    [[nodiscard]] virtual HRESULT CloseDW(DWORD reserved) = 0;
    [[nodiscard]] virtual HRESULT ResizeBorderDW(const void* border,
                                                 IUnknown* site,
                                                 bool reserved) = 0;

  protected:
    ~IDockingWindow() = default;
};

struct POINTL {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// GetBandInfo's request mask and answer.
inline constexpr DWORD DBIM_MINSIZE = 0x0001;
inline constexpr DWORD DBIM_MAXSIZE = 0x0002;
inline constexpr DWORD DBIM_INTEGRAL = 0x0004;
inline constexpr DWORD DBIM_ACTUAL = 0x0008;
inline constexpr DWORD DBIM_TITLE = 0x0010;
inline constexpr DWORD DBIM_MODEFLAGS = 0x0020;
inline constexpr DWORD DBIM_BKCOLOR = 0x0040;
inline constexpr DWORD DBIMF_NORMAL = 0x0000;
inline constexpr DWORD DBIMF_VARIABLEHEIGHT = 0x0008;
inline constexpr DWORD DBIMF_USECHEVRON = 0x0080;
inline constexpr DWORD DBIMF_BREAK = 0x0100;
// View modes.
inline constexpr DWORD DBIF_VIEWMODE_NORMAL = 0x0000;

struct DESKBANDINFO {
    DWORD dwMask = 0;
    POINTL ptMinSize;
    POINTL ptMaxSize;
    POINTL ptIntegral;
    POINTL ptActual;
    std::u16string wszTitle;
    DWORD dwModeFlags = 0;
    std::uint32_t crBkgnd = 0;
};

struct IDeskBand : IDockingWindow {
    static constexpr IID kIid{0xEB0FE172,
                              0x1A3A,
                              0x11D0,
                              {0x89, 0xB3, 0x00, 0xA0, 0xC9, 0x0A, 0x90, 0xAC}};
    // Fills the parts of `info` that its mask asks for (and may clear mask bits for parts it
    // leaves to the default). E_INVALIDARG for a null `info`.
    [[nodiscard]] virtual HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) = 0;

  protected:
    ~IDeskBand() = default;
};

struct IInputObject : IUnknown {
    static constexpr IID kIid{0x68284FAA,
                              0x6A48,
                              0x11D0,
                              {0x8C, 0x78, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xB4}};
    [[nodiscard]] virtual HRESULT UIActivateIO(bool activate, const MSG* message) = 0;
    // S_OK when the band has the focus, S_FALSE otherwise.
    [[nodiscard]] virtual HRESULT HasFocusIO() = 0;
    // S_OK when the band handled the key, S_FALSE to leave it to the browser.
    [[nodiscard]] virtual HRESULT TranslateAcceleratorIO(const MSG* message) = 0;

  protected:
    ~IInputObject() = default;
};

struct IInputObjectSite : IUnknown {
    static constexpr IID kIid{0xF1DB8392,
                              0x7331,
                              0x11D0,
                              {0x8C, 0x99, 0x00, 0xA0, 0xC9, 0x2D, 0xBF, 0xE8}};
    // A band's control took (`focused` true) or gave up the keyboard focus.
    [[nodiscard]] virtual HRESULT OnFocusChangeIS(IUnknown* band, bool focused) = 0;

  protected:
    ~IInputObjectSite() = default;
};

struct IServiceProvider : IUnknown {
    static constexpr IID kIid{0x6D5140C1,
                              0x7436,
                              0x11CE,
                              {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
    // The `iid` interface of the service `service`; E_NOINTERFACE when it is not offered.
    [[nodiscard]] virtual HRESULT QueryService(REFIID service, REFIID iid, void** object) = 0;

  protected:
    ~IServiceProvider() = default;
};

struct IObjectWithSite : IUnknown {
    static constexpr IID kIid{0xFC4801A3,
                              0x2BA9,
                              0x11CF,
                              {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
    // Sites the object (or, with null, takes it off its site).
    [[nodiscard]] virtual HRESULT SetSite(IUnknown* site) = 0;
    [[nodiscard]] virtual HRESULT GetSite(REFIID iid, void** site) = 0;

  protected:
    ~IObjectWithSite() = default;
};

inline constexpr const IID& IID_IOleWindow = IOleWindow::kIid;
inline constexpr const IID& IID_IDockingWindow = IDockingWindow::kIid;
inline constexpr const IID& IID_IDeskBand = IDeskBand::kIid;
inline constexpr const IID& IID_IInputObject = IInputObject::kIid;
inline constexpr const IID& IID_IInputObjectSite = IInputObjectSite::kIid;
inline constexpr const IID& IID_IServiceProvider = IServiceProvider::kIid;
inline constexpr const IID& IID_IObjectWithSite = IObjectWithSite::kIid;

}  // namespace lumexo
