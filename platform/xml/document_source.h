#pragma once
// Where a document's bytes come from: a path, a "file:" URL or a "res:" URL. Nothing here
// reaches the network, and a "res:" URL never causes code to be loaded: the resource is read
// from the table of a module that is already loaded, or from the module file as data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo::xml {

// The bytes named by `url`:
//   "res://<module path>/<name>" or "res://<module path>/<type>/<name>": a resource of the
//       module (type RT_HTML when none is given; "#23" or "23" name a numbered type). The
//       module path runs up to and including the first "/"-separated piece that ends in
//       ".dll" or ".exe" (any case), or else up to the last "/".
//   "file://<path>" or "file://localhost<path>": percent escapes decoded.
//   anything else without a scheme: a file path.
// Paths whose exact spelling does not exist are matched component by component without case,
// as on the platform the product comes from. Nothing on failure, with `error` set
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_PARAMETER for a URL of another
// scheme or a malformed one, or a resource lookup error).
std::optional<std::vector<std::uint8_t>> ReadDocumentSource(std::u16string_view url,
                                                            LSTATUS& error);

// The path of an existing file named like `path`, where each component that does not exist
// as spelled is matched without case against its folder's entries. Nothing when none matches.
std::optional<std::string> ResolvePathWithoutCase(const std::string& path);

}  // namespace lumexo::xml
