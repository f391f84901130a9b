#pragma once
// Files left behind by processes that ended without cleaning up after themselves (a killed
// download leaves its partial cache file and its temporary body file). A file is in use while
// a process holds an exclusive flock on it: the writers of cache entries and of download
// bodies take one as soon as they create the file and keep it until the file is recorded or
// removed, and the kernel lets it go when the process dies. A file is a leftover only when its
// lock is free and it was not changed for a while (the age covers the moment between a file's
// creation and its lock, and files made by callers that do not lock).

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace lumexo::inet {

inline constexpr std::chrono::seconds kLeftoverAge{60};

// Removes each regular file directly in `folder` whose name `matches`, whose lock is free and
// which was not modified for `minimumAge`, unless `stillWanted(path)` (asked with the lock
// held, so a writer cannot finish in between) claims it. Symbolic links are never followed
// nor removed. Answers how many were removed.
int RemoveLeftoverFiles(const std::string& folder,
                        std::chrono::seconds minimumAge,
                        const std::function<bool(std::string_view name)>& matches,
                        const std::function<bool(const std::string& path)>& stillWanted);

class UrlCache;

// The cache folder's files that no entry names.
int SweepCacheLeftovers(UrlCache& cache, std::chrono::seconds minimumAge);

}  // namespace lumexo::inet
