#pragma once
// The automation value (VARIANT) and the parameter block of a dispatch call (DISPPARAMS), in
// the forms the browser's events and methods use: empty, 4-byte integers, booleans, strings,
// interfaces, and references to a boolean or to another value (how an event hands back an
// out-parameter such as Cancel).
//
// A VARIANT holding an interface borrows it: the value is valid for the call it is passed to,
// and whoever keeps the interface beyond the call takes a reference of its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/com_types.h"

namespace lumexo {

struct IUnknown;
struct IDispatch;

enum VARTYPE : std::uint16_t {
    VT_EMPTY = 0,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_BYREF = 0x4000,
};

struct VARIANT {
    std::uint16_t vt = VT_EMPTY;
    std::int32_t lVal = 0;                 // VT_I4, VT_UI4 (as its bits)
    VARIANT_BOOL boolVal = VARIANT_FALSE;  // VT_BOOL
    std::u16string bstrVal;                // VT_BSTR
    IUnknown* punkVal = nullptr;           // VT_UNKNOWN
    IDispatch* pdispVal = nullptr;         // VT_DISPATCH
    VARIANT_BOOL* pboolVal = nullptr;      // VT_BYREF | VT_BOOL
    VARIANT* pvarVal = nullptr;            // VT_BYREF | VT_VARIANT

    static VARIANT Int(std::int32_t value);
    static VARIANT Bool(bool value);
    static VARIANT String(std::u16string_view value);
    static VARIANT Dispatch(IDispatch* value);
    static VARIANT BoolRef(VARIANT_BOOL* target);
    static VARIANT VariantRef(VARIANT* target);

    // The value behind references (VT_BYREF | VT_VARIANT is followed once).
    const VARIANT& Deref() const;
    bool IsEmpty() const { return Deref().vt == VT_EMPTY; }
    // The string of a VT_BSTR (through a reference too); null for other types.
    const std::u16string* AsString() const;
    // A 4-byte integer (VT_I4, VT_UI4) or boolean as an integer; null for other types.
    [[nodiscard]] bool AsInt(std::int32_t* value) const;
};

// The arguments of a dispatch call. As in the original, `rgvarg` holds them in reverse order:
// the last declared parameter first. Arg(i) reads them in declaration order.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    std::uint32_t cArgs = 0;

    // The i-th argument in declaration order, or null when there are not that many.
    VARIANT* Arg(std::uint32_t i) const { return i < cArgs ? &rgvarg[cArgs - 1 - i] : nullptr; }
};

}  // namespace lumexo
