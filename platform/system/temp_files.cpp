#include "platform/system/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/win_types.h"
#include "platform/system/temp_path.h"
#include "platform/system/thread_id.h"

namespace lumexo {
namespace {

constexpr int kLastNumber = 99998;

enum class LowFallback { kAllowed, kNotAllowed };

// The temporary folder in its long form, ending in "/". When the long form cannot be had and
// the path holds "/Low/Low", the path is cut behind the first "/Low/" and tried again.
std::optional<std::u16string> TempFolder(LowFallback fallback) {
    std::u16string folder = GetTempPath();
    if (folder.empty() || folder.size() >= static_cast<size_t>(MAX_PATH))
        return std::nullopt;
    std::u16string longForm = GetLongPathName(folder);
    if (longForm.empty() && fallback == LowFallback::kAllowed) {
        size_t lowLow = folder.find(u"/Low/Low");
        if (lowLow == std::u16string::npos)
            return std::nullopt;
        folder.resize(lowLow + 5);  // keeps "/Low/"
        longForm = GetLongPathName(folder);
    }
    if (longForm.empty())
        return std::nullopt;
    if (longForm.back() != u'/')
        longForm.push_back(u'/');
    return longForm;
}

std::u16string CandidateName(const std::u16string& folder,
                             int number,
                             std::u16string_view extension) {
    if (extension.empty())
        return folder + Format(u"tmp%05d.%d", number, GetCurrentThreadId());
    return folder + Format(u"tmp%05d.%d.%s", number, GetCurrentThreadId(), extension);
}

// Creates the file only when no file of that name exists; -1 when it exists or fails.
int CreateExclusive(const std::u16string& path, int extraFlags) {
    std::string native = Utf16ToUtf8(path);
    return ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | extraFlags, 0600);
}

}  // namespace

std::optional<std::u16string> MakeTempFileName(std::u16string_view extension) {
    std::optional<std::u16string> folder = TempFolder(LowFallback::kAllowed);
    if (!folder)
        return std::nullopt;
    for (int number = 0; number <= kLastNumber; ++number) {
        std::u16string path = CandidateName(*folder, number, extension);
        if (path.size() >= static_cast<size_t>(MAX_PATH))
            return std::nullopt;
        int fd = CreateExclusive(path, 0);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TempFile> OpenTempFile(std::u16string_view extension, FileMode mode) {
    std::optional<std::u16string> folder = TempFolder(LowFallback::kNotAllowed);
    if (!folder)
        return std::nullopt;
    for (int number = 0; number <= kLastNumber; ++number) {
        std::u16string path = CandidateName(*folder, number, extension);
        if (path.size() >= static_cast<size_t>(MAX_PATH))
            return std::nullopt;
        int fd = CreateExclusive(path, O_TRUNC);
        if (fd < 0)
            continue;  // taken, or this one could not be made: try the next name
        // On this platform text and binary mode are the same bytes; the mode is kept for
        // the callers' sake.
        (void)mode;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(Utf16ToUtf8(path).c_str());
            continue;
        }
        return TempFile{std::move(path), UniqueFile(file)};
    }
    return std::nullopt;
}

std::optional<std::string> ReadWholeFile(std::u16string_view path) {
    std::string native = Utf16ToUtf8(path);
    UniqueFile file(std::fopen(native.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    struct stat st;
    if (::fstat(::fileno(file.get()), &st) != 0)
        return std::nullopt;
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t read = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), file.get());
    if (read == 0)
        return std::nullopt;
    data.resize(read);
    return data;
}

}  // namespace lumexo
