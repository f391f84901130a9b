#include "platform/inet/leftover_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/inet/url_cache.h"
#include "platform/system/scoped_fd.h"

namespace lumexo::inet {

int RemoveLeftoverFiles(const std::string& folder,
                        std::chrono::seconds minimumAge,
                        const std::function<bool(std::string_view name)>& matches,
                        const std::function<bool(const std::string& path)>& stillWanted) {
    ScopedFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd)
        return 0;
    std::vector<std::string> names;
    {
        DIR* listing = ::fdopendir(::dup(folderFd.Get()));
        if (!listing)
            return 0;
        while (dirent* item = ::readdir(listing)) {
            std::string_view name(item->d_name);
            if (name != "." && name != ".." && matches(name))
                names.emplace_back(name);
        }
        ::closedir(listing);
    }
    const auto now = std::chrono::system_clock::now();
    int removed = 0;
    for (const std::string& name : names) {
        ScopedFd file(
            ::openat(folderFd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        if (now - modified < minimumAge)
            continue;
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;  // a live process holds it
        const std::string path = folder + "/" + name;
        if (stillWanted && stillWanted(path))
            continue;
        // The name may have been given to a new file since it was opened: remove only the
        // file that was checked.
        struct stat named {};
        if (::fstatat(folderFd.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != info.st_ino || named.st_dev != info.st_dev)
            continue;
        if (::unlinkat(folderFd.Get(), name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

int SweepCacheLeftovers(UrlCache& cache, std::chrono::seconds minimumAge) {
    return RemoveLeftoverFiles(
        cache.CacheFolder(), minimumAge, [](std::string_view) { return true; },
        [&cache](const std::string& path) { return cache.HasEntryFile(path); });
}

}  // namespace lumexo::inet
