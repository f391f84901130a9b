#pragma once
// Resources of a loaded module (or of the executable), found by type and name in the table
// the build compiled into it (cmake/LumexoResources.cmake). The bytes are the module's own
// mapped bytes: valid, and never to be written, while the module stays loaded.
//
// For a module file that is not loaded, resource_file.h reads the same table as data.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/win_types.h"
#include "platform/system/module.h"
#include "platform/system/resource_id.h"

namespace lumexo {

struct ResourceHandleTag;
using HRSRC = const ResourceHandleTag*;
using HGLOBAL = const void*;

// The original platform's four steps. `module` null means the executable. FindResource answers
// null with GetLastError(): ERROR_RESOURCE_DATA_NOT_FOUND (the module has no table),
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND. Note the order of the
// arguments: name before type, as in the original call.
HRSRC FindResource(HMODULE module, const ResourceId& name, const ResourceId& type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);

// The same in one step: the bytes of the resource of `type` and `name` (type first, as in the
// module's table and in res: URLs), or nothing with GetLastError() set as above.
std::optional<std::span<const std::uint8_t>> FindResourceData(HMODULE module,
                                                              const ResourceId& type,
                                                              const ResourceId& name);

}  // namespace lumexo
