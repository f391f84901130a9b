#pragma once
// Late-bound calls: an interface whose members are reached by number (DISPID) with a block
// of automation values. The browser delivers its events to a sink's Invoke this way.

#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace lumexo {

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

struct IDispatch : IUnknown {
    static constexpr IID kIid{0x00020400,
                              0x0000,
                              0x0000,
                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // How many type descriptions the component offers (0 or 1).
    [[nodiscard]] virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    // The DISPID of a member by name; DISP_E_UNKNOWNNAME when there is none.
    [[nodiscard]] virtual HRESULT GetIDsOfNames(std::u16string_view name, DISPID* dispId) = 0;
    // Calls member `dispId` with `params` (reverse order, see DISPPARAMS). `result` may be
    // null when the caller wants no value back.
    [[nodiscard]] virtual HRESULT Invoke(DISPID dispId,
                                         WORD flags,
                                         DISPPARAMS* params,
                                         VARIANT* result) = 0;

  protected:
    ~IDispatch() = default;
};

inline constexpr const IID& IID_IDispatch = IDispatch::kIid;

}  // namespace lumexo
