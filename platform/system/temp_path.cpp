/*
 * Builds the temporary folder for the process's integrity level under its profile, and
 * canonicalizes existing paths with realpath. Both functions work in UTF-8 inside, hand out
 * UTF-16, and report failure as an empty string with the last error set.
 */
#include "platform/system/temp_path.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"

namespace lumexo {

std::u16string GetTempPath() {
    std::string profile = ProfileDirectory();
    if (profile.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    std::string folder = profile + "/Temp";
    if (CurrentIntegrityLevel() == IntegrityLevel::kLow)
        folder += "/Low";
    if (!MakeDirectories(folder, 0700)) {
        SetLastError(ErrorFromErrno(errno));
        return {};
    }
    return Utf8ToUtf16(folder + "/");
}

std::u16string GetLongPathName(std::u16string_view path) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::string utf8 = Utf16ToUtf8(path);
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(utf8.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        // Saved at once, since later calls may overwrite errno.
        int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? MissingPathError(utf8)
                                                         : ErrorFromErrno(error));
        return {};
    }
    std::string canonical = resolved.get();
    // realpath drops a trailing slash, so "/a/b/" comes back as "/a/b" and gets it again here; "/"
    // already ends in one and is not doubled.
    if (utf8.back() == '/' && canonical.back() != '/')
        canonical += '/';
    return Utf8ToUtf16(canonical);
}

}  // namespace lumexo
