#include "platform/system/recycle_bin.h"

#include <dirent.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/guid.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/base/ticks.h"
#include "platform/system/file_operations.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

constexpr const char* kFolderName = "/Recycle Bin";
constexpr const char* kNoteSuffix = ".origin";

std::string RecycleBinFolder() {
    std::string profile = ProfileDirectory();
    if (profile.empty())
        return {};
    std::string folder = profile + kFolderName;
    return MakeDirectories(folder, 0700) ? folder : std::string();
}

std::string BaseName(std::u16string_view path) {
    std::string native = Utf16ToUtf8(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

}  // namespace

bool MoveToRecycleBin(std::u16string_view path) {
    if (!FileExists(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string folder = RecycleBinFolder();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // A unique stored name that still shows what the item was; ordered by time of deletion.
    std::string stored = folder + "/" + std::to_string(GetTickCount64()) + "-" +
                         Utf16ToUtf8(Guid::Create().ToString()) + "-" + BaseName(path);
    if (!MoveFile(path, Utf8ToUtf16(stored)))
        return false;
    std::ofstream note(stored + kNoteSuffix, std::ios::binary | std::ios::trunc);
    note << Utf16ToUtf8(path);
    // The item is in the bin even when its note could not be written.
    return true;
}

std::vector<RecycledItem> ListRecycleBin() {
    std::vector<RecycledItem> items;
    std::string folder = RecycleBinFolder();
    if (folder.empty())
        return items;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return items;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && !name.ends_with(kNoteSuffix))
            names.push_back(name);
    }
    ::closedir(dir);
    // Stored names begin with the tick of their deletion; anything else sorts first.
    auto tickOf = [](const std::string& name) { return std::strtoull(name.c_str(), nullptr, 10); };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return std::pair(tickOf(a), a) < std::pair(tickOf(b), b);
    });
    for (const std::string& name : names) {
        std::string stored = folder + "/" + name;
        std::ifstream note(stored + kNoteSuffix, std::ios::binary);
        std::stringstream original;
        original << note.rdbuf();
        items.push_back({Utf8ToUtf16(original.str()), Utf8ToUtf16(stored)});
    }
    return items;
}

}  // namespace lumexo
