#pragma once
// Resources read from a module file as data: the file's section headers lead to its resource
// table (resource_format.h); none of its code is loaded or run. This serves modules that are
// not loaded, and anything that must not load a module just because it was named (res: URLs).
// The file must be a 64-bit little-endian ELF file, this platform's module format.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/system/resource_id.h"

namespace lumexo {

// A copy of the bytes of the resource of `type` and `name` (type first, as in the table and
// in res: URLs). Nothing on failure, with GetLastError(): ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND), ERROR_BAD_EXE_FORMAT for a file that is no intact ELF file,
// ERROR_RESOURCE_DATA_NOT_FOUND when it has no (intact) resource table,
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
std::optional<std::vector<std::uint8_t>> ReadResourceFromFile(std::u16string_view modulePath,
                                                              const ResourceId& type,
                                                              const ResourceId& name);

}  // namespace lumexo
