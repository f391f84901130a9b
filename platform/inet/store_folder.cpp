#include "platform/inet/store_folder.h"

#include "platform/base/process_environment.h"
#include "platform/system/write_access.h"

namespace lumexo::inet {

std::string InternetStoreFolder() {
    std::string profile = ProfileDirectory();
    if (profile.empty())
        return {};
    if (CurrentIntegrityLevel() == IntegrityLevel::kMedium)
        return profile;
    std::string folder = profile + "/LocalLow/Internet";
    return MakeDirectories(folder, 0700) ? folder : std::string();
}

DWORD CheckStoreWritable(const std::string& path) {
    // The folder is opened and checked the way every file write of the platform is; the store's
    // own files (the database with its journal, the cache files) are then created in it.
    WritableEntry entry;
    return OpenWritableEntry(path, &entry);
}

}  // namespace lumexo::inet
