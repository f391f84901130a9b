#include "host/engine/path_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/base/text.h"

namespace lumexo::host {
namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` without case.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder,
                                                 const std::string& name) {
    DIR* directory = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!directory)
        return std::nullopt;
    const std::u16string wanted = Utf8ToUtf16(name);
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(directory)) {
        if (EqualsIgnoreCase(Utf8ToUtf16(entry->d_name), wanted)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

}  // namespace

std::optional<std::string> ResolvePathIgnoringCase(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    if (Exists(path))
        return path;
    std::string resolved;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        const std::string exact = resolved + "/" + component;
        if (Exists(exact)) {
            resolved = exact;
            continue;
        }
        auto match = FindEntryIgnoringCase(resolved, component);
        if (!match)
            return std::nullopt;
        resolved += "/" + *match;
    }
    return resolved.empty() ? std::optional<std::string>("/") : resolved;
}

}  // namespace lumexo::host
