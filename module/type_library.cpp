#include "module/type_library.h"

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/xml/xml_document.h"

namespace lumexo {
namespace {

// The automation marshaller that dual and dispatch interfaces are registered with.
constexpr std::u16string_view kAutomationProxyStub = u"{00020424-0000-0000-C000-000000000046}";

std::u16string Attribute(const XmlNode& node, std::u16string_view name) {
    return node.GetAttribute(name).value_or(u"");
}

HRESULT HResultOf(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// Creates `path` below HKEY_CLASSES_ROOT and sets its value `name` (empty: the default value).
HRESULT SetString(std::u16string_view path, std::u16string_view name, std::u16string_view text) {
    ScopedHKey key;
    if (LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, key.Receive());
        status != ERROR_SUCCESS)
        return HResultOf(status);
    const std::vector<std::uint8_t> bytes = RegStringBytes(text);
    return HResultOf(
        RegSetValueEx(key.Get(), name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())));
}

bool HasSubKeys(std::u16string_view path) {
    ScopedHKey key;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return false;
    std::u16string name;
    return RegEnumKeyEx(key.Get(), 0, &name) == ERROR_SUCCESS;
}

}  // namespace

std::optional<TypeLibraryDescription> ParseTypeLibrary(std::span<const std::uint8_t> bytes) {
    auto document = XmlDocument::Create();
    if (!document || !document->LoadBytes(bytes, u"res://typelib"))
        return std::nullopt;
    XmlNode root = document->DocumentElement();
    if (!root || root.Name() != u"typelib")
        return std::nullopt;
    TypeLibraryDescription library;
    library.name = Attribute(root, u"name");
    library.version = Attribute(root, u"version");
    library.lcid = Attribute(root, u"lcid");
    library.helpString = Attribute(root, u"helpstring");
    auto libid = Guid::Parse(Attribute(root, u"uuid"));
    if (!libid || library.version.empty() || library.lcid.empty())
        return std::nullopt;
    library.libid = *libid;
    for (const XmlNode& node :
         document->SelectNodes(u"/typelib/interface").value_or(std::vector<XmlNode>{})) {
        auto iid = Guid::Parse(Attribute(node, u"uuid"));
        if (!iid)
            return std::nullopt;
        library.interfaces.push_back(
            {Attribute(node, u"name"), *iid, Attribute(node, u"helpstring")});
    }
    for (const XmlNode& node :
         document->SelectNodes(u"/typelib/coclass").value_or(std::vector<XmlNode>{})) {
        auto clsid = Guid::Parse(Attribute(node, u"uuid"));
        if (!clsid)
            return std::nullopt;
        TypeLibraryCoclass coclass{
            Attribute(node, u"name"), *clsid, Attribute(node, u"helpstring"), {}};
        if (XmlNode implemented = node.SelectSingleNode(u"implements[@default='yes']"))
            coclass.defaultInterface = Attribute(implemented, u"interface");
        library.coclasses.push_back(std::move(coclass));
    }
    return library;
}

HRESULT RegisterTypeLibrary(const TypeLibraryDescription& library, std::u16string_view modulePath) {
    const std::u16string versionKey =
        u"TypeLib\\" + library.libid.ToString() + u"\\" + library.version;
    const std::size_t slash = modulePath.rfind(u'/');
    const std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view() : modulePath.substr(0, slash);
    HRESULT result = SetString(versionKey, u"", library.helpString);
    if (SUCCEEDED(result))
        result = SetString(versionKey + u"\\" + library.lcid + u"\\win32", u"", modulePath);
    if (SUCCEEDED(result))
        result = SetString(versionKey + u"\\FLAGS", u"", u"0");
    if (SUCCEEDED(result))
        result = SetString(versionKey + u"\\HELPDIR", u"", folder);
    for (const TypeLibraryInterface& item : library.interfaces) {
        if (FAILED(result))
            break;
        const std::u16string key = u"Interface\\" + item.iid.ToString();
        result = SetString(key, u"", item.name);
        if (SUCCEEDED(result))
            result = SetString(key + u"\\ProxyStubClsid32", u"", kAutomationProxyStub);
        if (SUCCEEDED(result))
            result = SetString(key + u"\\TypeLib", u"", library.libid.ToString());
        if (SUCCEEDED(result))
            result = SetString(key + u"\\TypeLib", u"Version", library.version);
    }
    return result;
}

HRESULT UnregisterTypeLibrary(const TypeLibraryDescription& library) {
    HRESULT first = S_OK;
    auto note = [&first](LSTATUS status) {
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(first))
            first = HResultOf(status);
    };
    const std::u16string libraryKey = u"TypeLib\\" + library.libid.ToString();
    note(RegDeleteTree(HKEY_CLASSES_ROOT, libraryKey + u"\\" + library.version));
    if (!HasSubKeys(libraryKey))
        note(RegDeleteTree(HKEY_CLASSES_ROOT, libraryKey));
    for (const TypeLibraryInterface& item : library.interfaces)
        note(RegDeleteTree(HKEY_CLASSES_ROOT, u"Interface\\" + item.iid.ToString()));
    return first;
}

}  // namespace lumexo
