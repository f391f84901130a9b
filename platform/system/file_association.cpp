#include "platform/system/file_association.h"

#include <optional>

#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"
#include "platform/system/command_line.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

// The default value of HKEY_CLASSES_ROOT\<path> when it is a string.
std::optional<std::u16string> ReadDefaultString(const std::u16string& path) {
    RegRead<std::u16string> text = ReadString(HKEY_CLASSES_ROOT, path, u"");
    if (!text)
        return std::nullopt;
    return *std::move(text);
}

bool KeyExists(const std::u16string& path) {
    ScopedHKey key;
    return RegOpenKeyEx(HKEY_CLASSES_ROOT, path, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS;
}

// ".ext" of the file name in `file` (not of a folder on the way); empty when there is none.
std::u16string ExtensionOf(std::u16string_view file) {
    size_t slash = file.find_last_of(u'/');
    std::u16string_view name = slash == std::u16string_view::npos ? file : file.substr(slash + 1);
    size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot + 1 == name.size())
        return {};
    return std::u16string(name.substr(dot));
}

// Replaces `marker` ("%*", or "%1" and its spellings) in `text`.
std::u16string ReplaceMarkers(std::u16string_view text,
                              std::u16string_view markers,
                              std::u16string_view replacement) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() &&
            markers.find(text[i + 1]) != std::u16string_view::npos) {
            out += replacement;
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

DWORD FindAssociatedCommand(std::u16string_view file,
                            std::u16string_view verb,
                            std::u16string* commandTemplate) {
    std::u16string extension = ExtensionOf(file);
    if (extension.empty() || !KeyExists(extension))
        return ERROR_NO_ASSOCIATION;
    std::u16string classKey = extension;
    if (std::optional<std::u16string> progId = ReadDefaultString(extension);
        progId && !progId->empty() && KeyExists(*progId))
        classKey = *progId;

    std::u16string chosenVerb(verb);
    if (chosenVerb.empty()) {
        std::optional<std::u16string> defaultVerb = ReadDefaultString(classKey + u"\\shell");
        chosenVerb = defaultVerb && !defaultVerb->empty() ? *defaultVerb : u"open";
    }
    std::optional<std::u16string> command =
        ReadDefaultString(classKey + u"\\shell\\" + chosenVerb + u"\\command");
    if (!command || command->empty())
        return ERROR_NO_ASSOCIATION;
    *commandTemplate = std::move(*command);
    return ERROR_SUCCESS;
}

std::vector<std::u16string> ExpandAssociationCommand(std::u16string_view commandTemplate,
                                                     std::u16string_view file,
                                                     std::u16string_view parameters) {
    std::vector<std::u16string> argv =
        CommandLineToArgv(ReplaceMarkers(commandTemplate, u"*", parameters));
    for (std::u16string& argument : argv)
        argument = ReplaceMarkers(argument, u"1Ll", file);
    return argv;
}

}  // namespace lumexo
