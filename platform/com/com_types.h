#pragma once
// The basic types of the component model: interface and class identifiers, dispatch ids, the
// boolean of automation, and the result codes that the component model adds to the common
// ones of platform/base/win_types.h. Values are the original ones.

#include <cstdint>

#include "platform/base/guid.h"
#include "platform/base/win_types.h"

namespace lumexo {

using IID = Guid;
using CLSID = Guid;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using ULONG = std::uint32_t;
using DISPID = std::int32_t;
using WORD = std::uint16_t;

// The automation boolean: -1 for true, 0 for false.
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);

}  // namespace lumexo
