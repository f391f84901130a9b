#pragma once
// The user's copy of a layout document, stored in the registry as the bytes saving writes.

#include <memory>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/xml/xml_document.h"

namespace lumexo {

// Stores the saved document as REG_BINARY `valueName` under `root`\`subKey` (created when
// missing).
[[nodiscard]] bool SaveLayoutToRegistry(const XmlDocument& document,
                                        HKEY root,
                                        std::u16string_view subKey,
                                        std::u16string_view valueName);
// The document stored there (any value type), parsed with async on and the toolband
// selection namespaces; null when the key or value is missing or the bytes do not parse.
std::unique_ptr<XmlDocument> LoadLayoutFromRegistry(HKEY root,
                                                    std::u16string_view subKey,
                                                    std::u16string_view valueName);

}  // namespace lumexo
