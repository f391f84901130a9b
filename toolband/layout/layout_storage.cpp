#include "toolband/layout/layout_storage.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xml/xml_utilities.h"
#include "toolband/layout/layout_document.h"

namespace lumexo {

namespace {

constexpr DWORD kUsualStoredSize = 8192;

}  // namespace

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
    ScopedHKey key;
    if (RegOpenKeyEx(root, subKey, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return nullptr;
    // A stored layout is a few kilobytes: one query usually reads it whole, and a larger one
    // is read again with the size the first answer gave. One byte more than asked for, for
    // the terminating zero the original kept after the bytes; it is not part of the document.
    // The buffer is not cleared first: the query fills what its answer's size covers.
    auto bytes = std::make_unique_for_overwrite<char[]>(kUsualStoredSize + 1);
    DWORD size = kUsualStoredSize;
    LSTATUS status = RegQueryValueEx(key.Get(), valueName, nullptr, bytes.get(), &size);
    if (status == ERROR_MORE_DATA) {
        bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size) + 1);
        status = RegQueryValueEx(key.Get(), valueName, nullptr, bytes.get(), &size);
    }
    if (status != ERROR_SUCCESS)
        return nullptr;
    bytes[size] = '\0';
    std::unique_ptr<XmlDocument> document = CreateXmlDocument(AsyncLoad::kYes, kToolbandNamespaces);
    if (!document || !LoadXmlFromBytes(*document, std::string_view(bytes.get(), size)))
        return nullptr;
    return document;
}

}  // namespace lumexo
