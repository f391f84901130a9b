#include "setup/embedded_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/system/file_operations.h"
#include "platform/system/resource.h"
#include "platform/system/shell_execute.h"
#include "platform/system/temp_path.h"
#include "platform/ui/message_loop.h"

namespace lumexo {
namespace {

// The temporary folder's name must leave room for the file name within the path limit.
constexpr std::size_t kMaxTempFolderLength = 252;
constexpr int kNumberedNames = 10000;
// How often the dispatching wait serves this thread's messages while the child runs.
constexpr int kDispatchIntervalMs = 50;

// Creates the file exclusively (a file that appeared meanwhile is never overwritten) and
// writes every byte. Programs are created executable so they can be started.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool program) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, program ? 0700 : 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed || bytes.empty()) {
        (void)::unlink(path.c_str());
        return false;
    }
    return true;
}

void WaitForEnd(Process& process, WaitStyle waitStyle) {
    if (waitStyle == WaitStyle::kBlocking) {
        (void)WaitForSingleObject(process, INFINITE);
        return;
    }
    pollfd ended{process.WaitFd(), POLLIN, 0};
    while (true) {
        PumpPendingMessages();
        int ready = ::poll(&ended, 1, kDispatchIntervalMs);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break;
    }
    (void)WaitForSingleObject(process, INFINITE);  // collects the ended child
}

}  // namespace

std::u16string ChooseTempFileName(std::u16string_view tempFolder,
                                  std::u16string_view stem,
                                  std::u16string_view extension) {
    std::u16string candidate = Format(u"%s%s.%s", tempFolder, stem, extension);
    for (int number = 0; FileExists(candidate); ++number) {
        if (number == kNumberedNames)
            return {};
        candidate = Format(u"%s%s%04d.%s", tempFolder, stem, number, extension);
    }
    return candidate;
}

std::optional<DWORD> RunEmbeddedFile(HMODULE module,
                                     std::u16string_view stem,
                                     std::u16string_view extension,
                                     int resourceId,
                                     std::u16string_view parameters,
                                     WaitStyle waitStyle) {
    const std::u16string tempFolder = GetTempPath();
    if (tempFolder.empty() || tempFolder.size() > kMaxTempFolderLength)
        return std::nullopt;
    const std::u16string path = ChooseTempFileName(tempFolder, stem, extension);
    if (path.empty())
        return std::nullopt;
    auto bytes = FindResourceData(module, ResourceId(kEmbeddedFileType),
                                  ResourceId(Format(u"#%d", resourceId)));
    if (!bytes || !WriteNewFile(U8(path), *bytes, EqualsIgnoreCase(extension, u"exe")))
        return std::nullopt;

    PumpPendingMessages();
    ShellExecuteInfo info;
    info.mask = SEE_MASK_NOCLOSEPROCESS;
    info.file = path;
    info.parameters = std::u16string(parameters);
    info.show = SW_SHOW;
    std::optional<DWORD> exitCode;
    if (ShellExecuteEx(&info) && info.process) {
        WaitForEnd(info.process, waitStyle);
        DWORD code = 0;
        if (GetExitCodeProcess(info.process, &code))
            exitCode = code;
    }
    (void)DeleteFile(path);  // a file that cannot be deleted stays in the temporary folder
    return exitCode;
}

}  // namespace lumexo
