#include "toolband/layout/layout_storage.h"

#include <optional>
#include <string>

#include "platform/registry/registry_read.h"
#include "platform/xml/xml_utilities.h"
#include "toolband/layout/layout_document.h"

namespace lumexo {

bool SaveLayoutToRegistry(const XmlDocument& document,
                          HKEY root,
                          std::u16string_view subKey,
                          std::u16string_view valueName) {
    std::optional<std::string> bytes = SaveXmlToBytes(document);
    if (!bytes)
        return false;
    ScopedHKey key;
    if (RegCreateKeyEx(root, subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueEx(key.Get(), valueName, REG_BINARY, bytes->data(),
                         static_cast<DWORD>(bytes->size())) == ERROR_SUCCESS;
}

std::unique_ptr<XmlDocument> LoadLayoutFromRegistry(HKEY root,
                                                    std::u16string_view subKey,
                                                    std::u16string_view valueName) {
    const RegRead<RegValue> stored = ReadValue(root, subKey, valueName);
    if (!stored)
        return nullptr;
    const std::string bytes(stored->data.begin(), stored->data.end());
    std::unique_ptr<XmlDocument> document = CreateXmlDocument(AsyncLoad::Yes, kToolbandNamespaces);
    if (!document || !LoadXmlFromBytes(*document, bytes))
        return nullptr;
    return document;
}

}  // namespace lumexo
