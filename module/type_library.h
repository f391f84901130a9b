#pragma once
// The module's type library: its description is the resource TYPELIB 1 (an XML document:
// the library's id, version, locale and help string, its interfaces and coclasses).
// Registering it writes what the component model's type library registration writes:
//   HKCR\TypeLib\{LIBID}\<version> = help string, with \<lcid>\win32 = module path, \FLAGS = "0"
//   and \HELPDIR = module folder; and for each interface HKCR\Interface\{IID} = its name, with
//   \ProxyStubClsid32 (the automation marshaller, for dual and dispatch interfaces) and
//   \TypeLib = {LIBID} (value Version).
// Unregistering removes the version key (and the library key when nothing else is left) and
// the interface keys.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/guid.h"
#include "platform/base/win_types.h"

namespace lumexo {

struct TypeLibraryInterface {
    std::u16string name;
    Guid iid;
    std::u16string helpString;
};

struct TypeLibraryCoclass {
    std::u16string name;
    Guid clsid;
    std::u16string helpString;
    std::u16string defaultInterface;
};

struct TypeLibraryDescription {
    std::u16string name;
    Guid libid;
    std::u16string version;  // "1.0"
    std::u16string lcid;     // "0"
    std::u16string helpString;
    std::vector<TypeLibraryInterface> interfaces;
    std::vector<TypeLibraryCoclass> coclasses;
};

// Reads a description; nothing when the text is no such document or an id does not parse.
std::optional<TypeLibraryDescription> ParseTypeLibrary(std::span<const std::uint8_t> bytes);

[[nodiscard]] HRESULT RegisterTypeLibrary(const TypeLibraryDescription& library,
                                          std::u16string_view modulePath);
[[nodiscard]] HRESULT UnregisterTypeLibrary(const TypeLibraryDescription& library);

}  // namespace lumexo
