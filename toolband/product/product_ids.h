#pragma once
// The identities of the product's band object and its type library: the band's class, its
// dispatch interface IIEHook, the type library LUMEXOLib and the ProgIDs. Registration, the
// class factory and the product context all name the band by these.

#include <string_view>

#include "platform/com/com_types.h"

namespace lumexo {

// {5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}
inline constexpr CLSID CLSID_IEHook{0x5A3C7E21,
                                    0x0B4D,
                                    0x4F62,
                                    {0x8E, 0x19, 0xC2, 0x7A, 0x5D, 0x3B, 0x6F, 0x40}};
// {27D6E0A4-81C3-4B9F-A5E7-6F0B3C92E184}
inline constexpr IID IID_IIEHook{0x27D6E0A4,
                                 0x81C3,
                                 0x4B9F,
                                 {0xA5, 0xE7, 0x6F, 0x0B, 0x3C, 0x92, 0xE1, 0x84}};
// {9E41B2C7-3D58-4A06-B7F2-1C8E6A40D5B3}, version 1.0
inline constexpr Guid LIBID_LUMEXOLib{0x9E41B2C7,
                                      0x3D58,
                                      0x4A06,
                                      {0xB7, 0xF2, 0x1C, 0x8E, 0x6A, 0x40, 0xD5, 0xB3}};

inline constexpr std::string_view kBandClsidText = "{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}";
inline constexpr std::u16string_view kProgId = u"Lumexo.IEHook.1";
inline constexpr std::u16string_view kVersionIndependentProgId = u"Lumexo.IEHook";
inline constexpr std::u16string_view kToolbarName = u"Lumexo";

}  // namespace lumexo
