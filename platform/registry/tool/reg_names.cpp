#include "platform/registry/tool/reg_names.h"

#include <cstdio>

#include "platform/base/text.h"

namespace lumexo::reg_tool {

namespace {

struct RootNames {
    HKEY root;
    std::u16string_view shortName;
    std::u16string_view longName;
};

constexpr RootNames kRoots[] = {
    {HKEY_CURRENT_USER, u"HKCU", u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, u"HKLM", u"HKEY_LOCAL_MACHINE"},
    {HKEY_CLASSES_ROOT, u"HKCR", u"HKEY_CLASSES_ROOT"},
};

struct TypeNames {
    DWORD type;
    std::string_view name;
};

constexpr TypeNames kTypes[] = {
    {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_DWORD, "REG_DWORD"}, {REG_BINARY, "REG_BINARY"},       {REG_NONE, "REG_NONE"},
};

}  // namespace

std::optional<KeyName> ParseKeyName(std::u16string_view text) {
    std::size_t separator = text.find(u'\\');
    std::u16string_view rootName = text.substr(0, separator);
    for (const RootNames& root : kRoots) {
        if (EqualsIgnoreCase(rootName, root.shortName) ||
            EqualsIgnoreCase(rootName, root.longName)) {
            KeyName key;
            key.root = root.root;
            if (separator != std::u16string_view::npos)
                key.subKey = std::u16string(text.substr(separator + 1));
            return key;
        }
    }
    return std::nullopt;
}

std::u16string_view RootLongName(HKEY root) {
    for (const RootNames& names : kRoots) {
        if (names.root == root)
            return names.longName;
    }
    return u"";
}

std::u16string FullKeyName(const KeyName& key) {
    std::u16string name(RootLongName(key.root));
    if (!key.subKey.empty()) {
        name += u'\\';
        name += key.subKey;
    }
    return name;
}

std::string TypeName(DWORD type) {
    for (const TypeNames& names : kTypes) {
        if (names.type == type)
            return std::string(names.name);
    }
    char text[24];
    std::snprintf(text, sizeof text, "REG_0x%X", static_cast<unsigned>(type));
    return text;
}

std::optional<DWORD> ParseTypeName(std::string_view name) {
    for (const TypeNames& names : kTypes) {
        if (EqualsIgnoreCase(Utf8ToUtf16(name), Utf8ToUtf16(names.name)))
            return names.type;
    }
    return std::nullopt;
}

}  // namespace lumexo::reg_tool
