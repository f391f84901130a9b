/*
 * Opens a file as a shell would: a program is started directly, and a document is handed to the
 * command associated with its type and verb. ShellExecuteEx locates the file, chooses between the
 * two ways and passes the started process back if asked. StartByAssociation expands the command
 * template and resolves its program through ResolveCommandProgram before starting it.
 */
#include "platform/system/shell_execute.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/base/text.h"
#include "platform/system/create_process.h"
#include "platform/system/file_association.h"
#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"

namespace lumexo {
namespace {

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// The program file a command names: the path itself when it holds a "/", else the first
// match on PATH. Empty when there is none.
std::string ResolveCommandProgram(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        size_t colon = folders.find(':');
        // For the last folder `colon` is npos, so substr takes the whole rest and the next line
        // empties the list, which ends the loop.
        std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // An empty PATH element traditionally means the current folder; here it is skipped.
        if (folder.empty())
            continue;
        std::string candidate = std::string(folder) + "/" + program;
        if (IsProgramFile(candidate))
            return candidate;
    }
    return {};
}

// `file` is the document's absolute path, which the command receives.
bool StartByAssociation(const ShellExecuteInfo& info,
                        const std::string& file,
                        const std::string& directory,
                        Process* process) {
    std::u16string document = Utf8ToUtf16(file);
    std::u16string commandTemplate;
    if (DWORD error = FindAssociatedCommand(document, info.verb, &commandTemplate);
        error != ERROR_SUCCESS)
        return Fail(error);
    std::vector<std::u16string> argv =
        ExpandAssociationCommand(commandTemplate, document, info.parameters);
    // Without a first word the expanded command names no program, which is reported like a missing
    // association.
    if (argv.empty() || argv.front().empty())
        return Fail(ERROR_NO_ASSOCIATION);
    std::string program = ResolveCommandProgram(Utf16ToUtf8(argv.front()));
    if (program.empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the program, which is passed separately.
    for (size_t i = 1; i < argv.size(); ++i)
        arguments.push_back(Utf16ToUtf8(argv[i]));
    return StartProgram(program, arguments, directory, process);
}

}  // namespace

bool ShellExecuteEx(ShellExecuteInfo* info) {
    if (!info || info->file.empty())
        return Fail(ERROR_INVALID_PARAMETER);
    std::string file = Utf16ToUtf8(info->file);
    std::string directory = Utf16ToUtf8(info->directory);

    // A relative file is found from the given folder, as the child will see it.
    std::string located = file;
    // With directory "/srv/docs", "a.txt" becomes "/srv/docs/a.txt"; an absolute file ignores the
    // directory here.
    if (!directory.empty() && file.front() != '/')
        located = directory + "/" + file;
    struct stat st;
    // The file must exist under this path: a bare name is not searched for on PATH, as an
    // association's program is.
    if (::stat(located.c_str(), &st) != 0)
        return Fail(errno == ENOENT || errno == ENOTDIR ? MissingPathError(located)
                                                        : ErrorFromErrno(errno));

    Process process;
    bool started = false;
    const bool defaultAction = info->verb.empty() || EqualsIgnoreCase(info->verb, u"open");
    // Any other verb goes through the associations, even for a program file.
    if (defaultAction && IsProgramFile(located)) {
        std::vector<std::string> arguments;
        if (!info->parameters.empty())
            arguments.push_back(Utf16ToUtf8(info->parameters));
        started = StartProgram(located, arguments, directory, &process);
    } else {
        std::error_code error;
        // Makes the document's path independent of the folder the command runs in.
        // lexically_normal then removes "." and ".." from the text without looking at the disk.
        std::string absolute = std::filesystem::absolute(located, error).lexically_normal();
        started = StartByAssociation(*info, error ? located : absolute, directory, &process);
    }
    if (!started)
        return false;
    // Without the flag, info->process stays as it was and the local Process is destroyed on
    // return.
    if (info->mask & SEE_MASK_NOCLOSEPROCESS)
        info->process = std::move(process);
    return true;
}

}  // namespace lumexo
