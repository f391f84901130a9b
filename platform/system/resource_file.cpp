/*
 * Reads one resource out of a module file with plain file reads. ReadResourceFromFile opens the
 * file, ReadResourceSection follows the ELF header to the section headers and their names and
 * loads the matching note section, and the shared table code then finds the note, parses it and
 * looks up the entry. Offsets and sizes taken from the file are compared with the file size before
 * the ranges they describe are read. Failures leave their reason in the last error.
 */
#include "platform/system/resource_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"
#include "platform/system/resource_format.h"
#include "platform/system/resource_table.h"
#include "platform/system/scoped_fd.h"

namespace lumexo {
namespace {

// Section headers beyond this count are not a module this platform builds.
constexpr std::uint64_t kMaxSections = 1u << 16;

// Reads exactly `size` bytes or fails. pread may return less than asked: if 40 of 64 bytes arrive,
// the next round asks for 24 at offset + 40. A return of 0 means the file ended inside the range,
// which counts as failure.
bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Subtracts instead of adding, because offset + size could wrap around for huge values from the
// file. With limit 120, offset 100 and size 50, the test is 50 <= 20 and fails.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

// std::nullopt_t converts to whichever optional the calling function returns, so one helper serves
// them all.
std::nullopt_t Fail(DWORD error) {
    SetLastError(error);
    return std::nullopt;
}

struct NoteSection {
    std::vector<std::uint8_t> content;
    std::size_t alignment = 4;  // the padding of the notes in it
};

// The note section that holds the resource table, read from the file.
std::optional<NoteSection> ReadResourceSection(int fd, std::uint64_t fileSize) {
    Elf64_Ehdr header;
    if (fileSize < sizeof(header) || !ReadAt(fd, 0, &header, sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0)
        return Fail(ERROR_BAD_EXE_FORMAT);

    // Section count and name table index may be kept in section 0 when they are large.
    Elf64_Shdr first;
    // Section 0 is read alone first, since the full count may have to come from it.
    if (!Within(header.e_shoff, sizeof(first), fileSize) ||
        !ReadAt(fd, header.e_shoff, &first, sizeof(first)))
        return Fail(ERROR_BAD_EXE_FORMAT);
    // A zero e_shnum and the index SHN_XINDEX are the ELF marks for values moved to section 0.
    std::uint64_t count = header.e_shnum ? header.e_shnum : first.sh_size;
    std::uint64_t namesIndex = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
    // The count is limited before it is multiplied or used to allocate: at most 65536 headers of
    // 64 bytes, or 4 MiB.
    if (count == 0 || count > kMaxSections || namesIndex >= count ||
        !Within(header.e_shoff, count * sizeof(Elf64_Shdr), fileSize))
        return Fail(ERROR_BAD_EXE_FORMAT);
    std::vector<Elf64_Shdr> sections(static_cast<std::size_t>(count));
    if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return Fail(ERROR_BAD_EXE_FORMAT);

    const Elf64_Shdr& namesSection = sections[namesIndex];
    // A SHT_NOBITS section occupies no bytes in the file, so its offset and size lead to no names.
    if (namesSection.sh_type == SHT_NOBITS ||
        !Within(namesSection.sh_offset, namesSection.sh_size, fileSize))
        return Fail(ERROR_BAD_EXE_FORMAT);
    std::vector<char> names(static_cast<std::size_t>(namesSection.sh_size));
    if (!ReadAt(fd, namesSection.sh_offset, names.data(), names.size()))
        return Fail(ERROR_BAD_EXE_FORMAT);

    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_NOTE || section.sh_name >= names.size())
            continue;
        const char* name = names.data() + section.sh_name;
        std::size_t room = names.size() - section.sh_name;
        if (strnlen(name, room) != resource_format::kSectionName.size() ||
            resource_format::kSectionName != std::string_view(name))
            continue;
        if (!Within(section.sh_offset, section.sh_size, fileSize))
            return Fail(ERROR_BAD_EXE_FORMAT);
        NoteSection note;
        note.content.resize(static_cast<std::size_t>(section.sh_size));
        if (!ReadAt(fd, section.sh_offset, note.content.data(), note.content.size()))
            return Fail(ERROR_BAD_EXE_FORMAT);
        // Only 4 and 8 are used as note padding; another section alignment, such as 0 or 1, is
        // taken as 4.
        note.alignment = section.sh_addralign == 8 ? 8 : 4;
        return note;
    }
    // The headers were readable but no section matched, so the error differs from that of a
    // damaged file.
    return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadResourceFromFile(std::u16string_view modulePath,
                                                              const ResourceId& type,
                                                              const ResourceId& name) {
    std::string path = Utf16ToUtf8(modulePath);
    ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        // Saved at once, because the calls that follow may change errno.
        int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? MissingPathError(path)
                                                         : ErrorFromErrno(error));
        return std::nullopt;
    }
    struct stat st;
    // open() also succeeds on a folder when only reading is asked for, so the file type is checked
    // here.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return std::nullopt;
    }
    std::optional<NoteSection> section =
        ReadResourceSection(fd.Get(), static_cast<std::uint64_t>(st.st_size));
    // ReadResourceSection has already set the last error; setting another here would hide the
    // reason.
    if (!section)
        return std::nullopt;
    // This span, and the table parsed from it, point into section->content, so `section` must
    // outlive both.
    std::optional<std::span<const std::uint8_t>> tableBytes =
        FindResourceNote(section->content, section->alignment);
    std::optional<ResourceTable> table;
    if (tableBytes)
        table = ResourceTable::Parse(*tableBytes);
    if (!table)
        return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    std::size_t index = 0;
    if (DWORD error = table->Find(type, name, &index); error != ERROR_SUCCESS)
        return Fail(error);
    std::span<const std::uint8_t> data = table->DataAt(index);
    // Copied because the section buffer that `data` points into is destroyed on return.
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace lumexo
