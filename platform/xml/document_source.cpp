/*
 * Turns a path, a file URL or a resource URL into the bytes it names. ReadDocumentSource picks the
 * route by prefix: plain paths and file URLs end in ReadPath, which finds the spelling on disk and
 * reads the file, while resource URLs are split into module, type and name. The module is looked
 * for among those already loaded, by name and then by canonical path, and its file is read only if
 * it is not there. Failures give an empty optional with the reason in the error argument.
 */
#include "platform/xml/document_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"
#include "platform/system/resource.h"
#include "platform/system/resource_file.h"
#include "platform/system/resource_id.h"

namespace lumexo::xml {
namespace {

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Percent escapes decoded to bytes, the result read as UTF-8. A "%" without two hexadecimal
// digits stays as it is.
std::string PercentDecode(std::u16string_view text) {
    std::string utf8 = Utf16ToUtf8(text);
    std::string decoded;
    decoded.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        // An escape needs two more characters after the percent sign. "%41" passes, since 0 + 2 <
        // 3, and gives 4 * 16 + 1 = 65, the letter "A"; "%4" is copied through unchanged.
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            int high =
                HexDigitValue(static_cast<char16_t>(static_cast<unsigned char>(utf8[i + 1])));
            int low = HexDigitValue(static_cast<char16_t>(static_cast<unsigned char>(utf8[i + 2])));
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(utf8[i]);
    }
    return decoded;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, LSTATUS& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = static_cast<LSTATUS>(ErrorFromErrno(errno));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    struct stat st;
    // A folder can be opened for reading without an error, so it is caught here, like a device or
    // a pipe, and reported as ERROR_ACCESS_DENIED.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = ERROR_ACCESS_DENIED;
        ::close(fd);
        return std::nullopt;
    }
    // The size only spares reallocations. The loop reads until the end of the file, so a file that
    // changes length meanwhile gives the bytes actually read.
    bytes.reserve(static_cast<size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Taken before the close, which may change errno itself.
            error = static_cast<LSTATUS>(ErrorFromErrno(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadPath(const std::string& path, LSTATUS& error) {
    std::optional<std::string> resolved = ResolvePathWithoutCase(path);
    if (!resolved) {
        // Tells a missing file from a missing folder. For "/a/b.xml" the parent is "/a/". For a
        // bare "b.xml" rfind gives npos, npos + 1 wraps to 0, and the empty parent gives
        // ERROR_FILE_NOT_FOUND.
        std::string parent = path.substr(0, path.rfind('/') + 1);
        error = (parent.empty() || ResolvePathWithoutCase(parent)) ? ERROR_FILE_NOT_FOUND
                                                                   : ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    return ReadFileBytes(*resolved, error);
}

std::string CanonicalPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    // An empty result cannot match by accident: the pass that compares canonical paths runs only
    // with a non-empty wantedCanonical.
    return {};
}

// The question of FindLoadedModule and the answer of VisitLoadedModule, carried through the
// context pointer of dl_iterate_phdr. A null addressInside means that no module has matched yet.
struct LoadedModuleSearch {
    std::u16string wantedPath;
    // Empty in the first pass, which compares names only; the canonical path is asked of each
    // module (a file system walk per module) only when no name matched.
    std::string wantedCanonical;
    const void* addressInside = nullptr;
    bool isExecutable = false;
};

// Runs once per loaded object: returning 0 goes on to the next one, returning 1 ends the walk at
// the match.
int VisitLoadedModule(dl_phdr_info* info, size_t, void* context) {
    auto* search = static_cast<LoadedModuleSearch*>(context);
    // The dynamic loader lists the main program with an empty name, so its path has to come from
    // elsewhere.
    const bool isExecutable = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    // The program's own path does not change while it runs: asked of the system once.
    static const std::string executablePath = Utf16ToUtf8(GetModuleFileName(nullptr));
    const std::string& name = isExecutable ? executablePath : std::string(info->dlpi_name);
    if (name.empty())
        return 0;
    const bool matches = search->wantedCanonical.empty()
                             ? EqualsIgnoreCase(Utf8ToUtf16(name), search->wantedPath)
                             : CanonicalPath(name) == search->wantedCanonical;
    if (!matches)
        return 0;
    // One mapped address is enough to identify the module afterwards: the load base plus the
    // virtual address of the first PT_LOAD segment.
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            search->addressInside =
                reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            break;
        }
    }
    search->isExecutable = isExecutable;
    return search->addressInside ? 1 : 0;
}

// A module (or the executable) that is loaded already, matched by path without case or by
// its canonical path. It is only looked at, never loaded.
std::optional<HMODULE> FindLoadedModule(const std::u16string& modulePath) {
    LoadedModuleSearch search;
    search.wantedPath = modulePath;
    ::dl_iterate_phdr(&VisitLoadedModule, &search);
    if (!search.addressInside) {
        // The second pass catches a module loaded under another spelling of its path, such as
        // through a symbolic link.
        const std::optional<std::string> resolvedPath =
            ResolvePathWithoutCase(Utf16ToUtf8(modulePath));
        if (!resolvedPath)
            return std::nullopt;
        search.wantedCanonical = CanonicalPath(*resolvedPath);
        if (!search.wantedCanonical.empty())
            ::dl_iterate_phdr(&VisitLoadedModule, &search);
    }
    if (!search.addressInside)
        return std::nullopt;
    // A null handle is a valid answer and stands for the executable, so callers must test the
    // optional, not the handle.
    if (search.isExecutable)
        return HMODULE{nullptr};
    HMODULE module = GetModuleHandleFromAddress(search.addressInside);
    if (!module)
        return std::nullopt;
    return module;
}

ResourceId TypeOfText(const std::u16string& text) {
    // At most five digits are converted, which keeps the value well inside an int. "23" becomes
    // the numbered type 23; "65536" is above 0xFFFF and stays a text name.
    if (!text.empty() && text.find_first_not_of(u"0123456789") == std::u16string::npos &&
        text.size() <= 5) {
        int value = IntegerOfText(text);
        if (value <= 0xFFFF)
            return ResourceId(value);
    }
    return ResourceId(text);
}

std::optional<std::vector<std::uint8_t>> ReadResourceUrl(std::u16string_view rest, LSTATUS& error) {
    // The module path ends with the first piece named like a module, else at the last "/".
    size_t moduleEnd = std::u16string_view::npos;
    // For "/opt/app/ui.dll/23/start.htm" the pieces are "", "opt", "app" and "ui.dll", which ends
    // at 15. What follows is later split into type 23 and name "start.htm".
    for (size_t start = 0; start <= rest.size();) {
        size_t slash = rest.find(u'/', start);
        size_t end = slash == std::u16string_view::npos ? rest.size() : slash;
        std::u16string_view piece = rest.substr(start, end - start);
        if (piece.size() >= 4) {
            std::u16string_view suffix = piece.substr(piece.size() - 4);
            if (EqualsIgnoreCase(suffix, u".dll") || EqualsIgnoreCase(suffix, u".exe")) {
                moduleEnd = end;
                break;
            }
        }
        if (slash == std::u16string_view::npos)
            break;
        start = slash + 1;
    }
    if (moduleEnd == std::u16string_view::npos) {
        moduleEnd = rest.rfind(u'/');
        if (moduleEnd == std::u16string_view::npos) {
            error = ERROR_INVALID_PARAMETER;
            return std::nullopt;
        }
    }
    // Refuses a URL that stops at the module and so names no resource, and one with an empty
    // module path such as "/name". It also keeps moduleEnd + 1 within range for the substr below.
    if (moduleEnd >= rest.size() || moduleEnd == 0) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    // Decoding comes after the split, so an escaped "%2F" cannot move the border between module,
    // type and name.
    const std::u16string modulePath = Utf8ToUtf16(PercentDecode(rest.substr(0, moduleEnd)));
    std::u16string_view resourcePart = rest.substr(moduleEnd + 1);
    ResourceId type(RT_HTML);
    std::u16string name;
    if (size_t slash = resourcePart.find(u'/'); slash != std::u16string_view::npos) {
        type = TypeOfText(Utf8ToUtf16(PercentDecode(resourcePart.substr(0, slash))));
        name = Utf8ToUtf16(PercentDecode(resourcePart.substr(slash + 1)));
    } else {
        name = Utf8ToUtf16(PercentDecode(resourcePart));
    }
    // A slash left in the name comes from a further path piece or from a decoded "%2F"; both are
    // refused.
    if (name.empty() || name.find(u'/') != std::u16string::npos) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }

    if (std::optional<HMODULE> loaded = FindLoadedModule(modulePath)) {
        // For a loaded module its own table decides: a resource missing there is an error, and the
        // file is not tried. The bytes are copied so that the result owns them.
        std::optional<std::span<const std::uint8_t>> bytes =
            FindResourceData(*loaded, type, ResourceId(name));
        if (!bytes) {
            error = static_cast<LSTATUS>(GetLastError());
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
    const std::optional<std::string> resolvedPath = ResolvePathWithoutCase(Utf16ToUtf8(modulePath));
    if (!resolvedPath) {
        error = ERROR_MOD_NOT_FOUND;
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes =
        ReadResourceFromFile(Utf8ToUtf16(*resolvedPath), type, ResourceId(name));
    if (!bytes)
        error = static_cast<LSTATUS>(GetLastError());
    return bytes;
}

}  // namespace

std::optional<std::string> ResolvePathWithoutCase(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    struct stat st;
    // A path that exists as spelled is returned unchanged, without reading a folder.
    if (::stat(path.c_str(), &st) == 0)
        return path;
    // Walk the components from the root (or the current folder), keeping each one that
    // exists as spelled and otherwise taking the first entry equal to it without case.
    std::string resolved = path.front() == '/' ? "/" : "";
    size_t start = path.front() == '/' ? 1 : 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        size_t end = slash == std::string::npos ? path.size() : slash;
        std::string piece = path.substr(start, end - start);
        start = end + 1;
        // Empty pieces come from doubled or trailing slashes and add nothing to the resolved path.
        if (piece.empty()) {
            if (slash == std::string::npos)
                break;
            continue;
        }
        std::string candidate = resolved + piece;
        // lstat accepts a symbolic link by its own name even when its target is missing; the stat
        // at the end decides whether the whole path leads anywhere.
        if (::lstat(candidate.c_str(), &st) != 0) {
            std::string folder = resolved.empty() ? "." : resolved;
            DIR* dir = ::opendir(folder.c_str());
            if (!dir)
                return std::nullopt;
            const std::u16string wanted = Utf8ToUtf16(piece);
            bool found = false;
            while (dirent* entry = ::readdir(dir)) {
                if (EqualsIgnoreCase(Utf8ToUtf16(entry->d_name), wanted)) {
                    candidate = resolved + entry->d_name;
                    found = true;
                    break;
                }
            }
            ::closedir(dir);
            if (!found)
                return std::nullopt;
        }
        resolved = candidate;
        if (slash == std::string::npos)
            break;
        resolved.push_back('/');
    }
    if (::stat(resolved.c_str(), &st) != 0)
        return std::nullopt;
    return resolved;
}

std::optional<std::vector<std::uint8_t>> ReadDocumentSource(std::u16string_view url,
                                                            LSTATUS& error) {
    error = ERROR_SUCCESS;
    if (StartsWithIgnoreCase(url, u"res://"))
        return ReadResourceUrl(url.substr(6), error);
    if (StartsWithIgnoreCase(url, u"file://")) {
        std::u16string_view rest = url.substr(7);
        // Removes 9 of the 10 matched characters, so that the slash stays: "localhost/tmp/a.xml"
        // becomes "/tmp/a.xml".
        if (StartsWithIgnoreCase(rest, u"localhost/"))
            rest.remove_prefix(9);
        if (rest.empty() || rest.front() != u'/') {
            error = ERROR_INVALID_PARAMETER;  // another host: never reached over the network
            return std::nullopt;
        }
        return ReadPath(PercentDecode(rest), error);
    }
    // A scheme ("http:", "ftp:" ...) is two or more letters before ":"; a path has none.
    size_t colon = url.find(u':');
    size_t slash = url.find(u'/');
    if (colon != std::u16string_view::npos && colon >= 2 &&
        (slash == std::u16string_view::npos || colon < slash)) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    if (url.empty()) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    // A plain path is not percent-decoded: "a%20b.xml" names a file with a percent sign in it.
    return ReadPath(Utf16ToUtf8(url), error);
}

}  // namespace lumexo::xml
