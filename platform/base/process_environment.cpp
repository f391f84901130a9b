/*
 * Works out the profile folder and the integrity level from environment variables, creating the
 * folder when needed. Nothing is cached, so each call reads the environment afresh.
 */
#include "platform/base/process_environment.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumexo {

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Parents come first: "/a/b" recurses on "/a", whose slash at index 0 ends the recursion.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (!MakeDirectories(path.substr(0, slash), mode))
            return false;
    }
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    // Another process may have made the folder since the first stat, and "a/b/" gets here after
    // the recursion made "a/b"; both count as success.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProfileDirectory() {
    std::string path;
    if (const char* home = std::getenv(kEnvHome); home && *home) {
        path = home;
    } else if (const char* userHome = std::getenv("HOME"); userHome && *userHome) {
        path = std::string(userHome) + "/.local/share/lumexo";
    } else {
        return {};
    }
    // A path of just "/" keeps its slash.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!MakeDirectories(path, 0700))
        return {};
    return path;
}

IntegrityLevel CurrentIntegrityLevel() {
    const char* value = std::getenv(kEnvIntegrity);
    // The comparison is case-sensitive, so "Medium" gives low; an empty value counts as unset.
    if (!value || !*value || std::strcmp(value, "medium") == 0)
        return IntegrityLevel::kMedium;
    return IntegrityLevel::kLow;
}

const char* IntegrityLevelName(IntegrityLevel level) {
    return level == IntegrityLevel::kLow ? "low" : "medium";
}

}  // namespace lumexo
