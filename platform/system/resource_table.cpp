/*
 * Decodes a resource table and finds the ELF note that carries it. FindResourceNote picks the
 * descriptor out of a block of notes, and Parse checks it and is the only way to get a
 * ResourceTable. The lookups then compute positions from an index and read without further checks,
 * so they depend on Parse having accepted the bytes and on the index being below size(). The table
 * is a view: the bytes must outlive it and the spans it returns.
 */
#include "platform/system/resource_table.h"

#include <cstring>

#include "platform/system/last_error.h"
#include "platform/system/resource_format.h"

namespace lumexo {
namespace {

namespace format = resource_format;

// Builds the number byte by byte, so the offset needs no alignment and the host's byte order does
// not matter. The caller must know that four bytes are there.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint64_t ReadU64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint64_t>(ReadU32(bytes, offset)) |
           static_cast<std::uint64_t>(ReadU32(bytes, offset + 4)) << 32;
}

// Whether [offset, offset + size) lies within `limit`, without overflow.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    // An empty range that starts exactly at the limit is accepted.
    return offset <= limit && size <= limit - offset;
}

// An integer id must have bits 16 to 30 clear: 0x80000017 is 23, while 0x80010000 is refused. For
// a string, the length field must fit before it is read, and then two bytes per code unit; the
// 64-bit length cannot overflow when doubled.
bool IdIsValid(std::span<const std::uint8_t> table, std::uint32_t field) {
    if (field & format::kIntegerIdFlag)
        return (field & ~format::kIntegerIdFlag) <= 0xFFFF;
    if (!Within(field, 4, table.size()))
        return false;
    std::uint64_t length = ReadU32(table, field);
    return Within(field + 4ull, length * 2, table.size());
}

// Rounds up to a multiple: 7 with alignment 4 gives 10 / 4 * 4 = 8, and 8 stays 8.
std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

std::optional<ResourceTable> ResourceTable::Parse(std::span<const std::uint8_t> bytes) {
    // The size test must come first, since the magic and the numbers are read at fixed places in
    // the 24-byte header.
    if (bytes.size() < format::kHeaderSize ||
        std::memcmp(bytes.data(), format::kMagic.data(), format::kMagic.size()) != 0 ||
        ReadU32(bytes, 8) != format::kVersion)
        return std::nullopt;
    std::uint32_t count = ReadU32(bytes, 12);
    std::uint64_t tableSize = ReadU64(bytes, 16);
    if (tableSize > bytes.size() || tableSize < format::kHeaderSize)
        return std::nullopt;
    // From here on the limit is the table's own stated size, so bytes behind it cannot be referred
    // to by an entry.
    std::span<const std::uint8_t> table = bytes.first(static_cast<std::size_t>(tableSize));
    // Checked before the loop reads entries. A 72-byte table has room for (72 - 24) / 24 = 2 of
    // them, so a count of 3 is refused.
    if (!Within(format::kHeaderSize, static_cast<std::uint64_t>(count) * format::kEntrySize,
                table.size()))
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t entry = format::kHeaderSize + i * format::kEntrySize;
        if (!IdIsValid(table, ReadU32(table, entry)) ||
            !IdIsValid(table, ReadU32(table, entry + 4)) ||
            !Within(ReadU64(table, entry + 8), ReadU64(table, entry + 16), table.size()))
            return std::nullopt;
    }
    return ResourceTable(table, count);
}

ResourceId ResourceTable::IdAt(std::uint32_t field) const {
    if (field & format::kIntegerIdFlag)
        return ResourceId(static_cast<std::uint16_t>(field & 0xFFFF));
    std::uint32_t length = ReadU32(m_bytes, field);
    std::u16string name(length, u'\0');
    for (std::uint32_t i = 0; i < length; ++i) {
        std::size_t at = field + 4 + i * 2;
        name[i] = static_cast<char16_t>(m_bytes[at] | (m_bytes[at + 1] << 8));
    }
    // A stored name is never of the "#<number>" form (lumexo-rc turns those into integers),
    // so building the id from it keeps it a name.
    return ResourceId(name);
}

// Integers are compared straight from the field, and a string is decoded only when the wanted id
// is a name too.
bool ResourceTable::IdMatches(std::uint32_t field, const ResourceId& id) const {
    if (field & format::kIntegerIdFlag)
        return id.IsInteger() && id.integer() == (field & 0xFFFF);
    return !id.IsInteger() && IdAt(field).Matches(id);
}

ResourceId ResourceTable::TypeAt(std::size_t index) const {
    return IdAt(ReadU32(m_bytes, format::kHeaderSize + index * format::kEntrySize));
}

ResourceId ResourceTable::NameAt(std::size_t index) const {
    return IdAt(ReadU32(m_bytes, format::kHeaderSize + index * format::kEntrySize + 4));
}

// Entry 2 starts at 24 + 2 * 24 = 72, with its data offset at 80 and its data size at 88.
std::span<const std::uint8_t> ResourceTable::DataAt(std::size_t index) const {
    std::size_t entry = format::kHeaderSize + index * format::kEntrySize;
    return m_bytes.subspan(static_cast<std::size_t>(ReadU64(m_bytes, entry + 8)),
                           static_cast<std::size_t>(ReadU64(m_bytes, entry + 16)));
}

const std::uint8_t* ResourceTable::EntryAt(std::size_t index) const {
    return m_bytes.data() + format::kHeaderSize + index * format::kEntrySize;
}

std::optional<std::size_t> ResourceTable::IndexOfEntry(const void* entry) const {
    const auto* address = static_cast<const std::uint8_t*>(entry);
    const std::uint8_t* first = EntryAt(0);
    // In a table without entries this range is empty, so every address is refused.
    if (address < first || address >= first + m_count * format::kEntrySize)
        return std::nullopt;
    std::size_t offset = static_cast<std::size_t>(address - first);
    // An address inside a record is no handle: 48 bytes past the first record is entry 2, but 30
    // bytes leaves a remainder of 6.
    if (offset % format::kEntrySize != 0)
        return std::nullopt;
    return offset / format::kEntrySize;
}

// Scans in table order, so the first of several equal entries wins. `*index` is written only on
// success.
DWORD ResourceTable::Find(const ResourceId& type,
                          const ResourceId& name,
                          std::size_t* index) const {
    bool typeSeen = false;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        std::size_t entry = format::kHeaderSize + i * format::kEntrySize;
        if (!IdMatches(ReadU32(m_bytes, entry), type))
            continue;
        // Remembered so that a failed search can tell a missing name from a missing type.
        typeSeen = true;
        if (IdMatches(ReadU32(m_bytes, entry + 4), name)) {
            *index = i;
            return ERROR_SUCCESS;
        }
    }
    return typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
}

std::optional<std::span<const std::uint8_t>> FindResourceNote(std::span<const std::uint8_t> notes,
                                                              std::size_t alignment) {
    if (alignment != 8)
        alignment = 4;
    std::size_t at = 0;
    // A note starts with three 32-bit numbers, 12 bytes in all. The subtraction cannot wrap,
    // because `at` is moved only to positions within the block.
    while (notes.size() - at >= 12) {
        std::uint32_t nameSize = ReadU32(notes, at);
        std::uint32_t descSize = ReadU32(notes, at + 4);
        std::uint32_t type = ReadU32(notes, at + 8);
        std::size_t nameAt = at + 12;
        if (!Within(nameAt, AlignUp(nameSize, alignment), notes.size()))
            return std::nullopt;
        std::size_t descAt = nameAt + AlignUp(nameSize, alignment);
        // Tested without padding, so a matching last note is accepted even if the block ends right
        // after its descriptor.
        if (!Within(descAt, descSize, notes.size()))
            return std::nullopt;
        std::string_view name(reinterpret_cast<const char*>(notes.data() + nameAt), nameSize);
        // The stored size counts the terminating zero: 6 letters give 7. Comparing it first also
        // ensures that back() has a character to read.
        if (type == resource_format::kNoteType &&
            nameSize == resource_format::kNoteName.size() + 1 &&
            name.substr(0, nameSize - 1) == resource_format::kNoteName && name.back() == '\0')
            return notes.subspan(descAt, descSize);
        std::size_t next = descAt + AlignUp(descSize, alignment);
        // Each step must move forward and stay in the block, which makes the loop end on damaged
        // sizes as well.
        if (next <= at || next > notes.size())
            return std::nullopt;
        at = next;
    }
    return std::nullopt;
}

}  // namespace lumexo
