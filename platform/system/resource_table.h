#pragma once
// A module's resource table (resource_format.h) over bytes that someone else owns: the
// mapped module or a copy read from its file. Parse() checks every offset and size, so a
// damaged table is refused up front and lookups never read outside the bytes.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/win_types.h"
#include "platform/system/resource_id.h"

namespace lumexo {

class ResourceTable {
  public:
    static std::optional<ResourceTable> Parse(std::span<const std::uint8_t> bytes);

    std::size_t size() const { return m_count; }
    ResourceId TypeAt(std::size_t index) const;
    ResourceId NameAt(std::size_t index) const;
    std::span<const std::uint8_t> DataAt(std::size_t index) const;
    // The address of the entry's record, which identifies it (the module's HRSRC).
    const std::uint8_t* EntryAt(std::size_t index) const;
    // The index of the entry whose record is at `entry`; nothing for any other address.
    std::optional<std::size_t> IndexOfEntry(const void* entry) const;

    // ERROR_SUCCESS with `*index` set, ERROR_RESOURCE_TYPE_NOT_FOUND when no entry has the
    // type, ERROR_RESOURCE_NAME_NOT_FOUND when none of that type has the name.
    DWORD Find(const ResourceId& type, const ResourceId& name, std::size_t* index) const;

  private:
    ResourceTable(std::span<const std::uint8_t> bytes, std::uint32_t count)
        : m_bytes(bytes), m_count(count) {}
    ResourceId IdAt(std::uint32_t field) const;
    bool IdMatches(std::uint32_t field, const ResourceId& id) const;

    std::span<const std::uint8_t> m_bytes;
    std::uint32_t m_count = 0;
};

// The resource table carried in a block of ELF notes (a PT_NOTE segment, or the content of
// the note section), whose entries are padded to `alignment` (4 or 8). Nothing when the block
// holds no such note or is malformed.
std::optional<std::span<const std::uint8_t>> FindResourceNote(std::span<const std::uint8_t> notes,
                                                              std::size_t alignment);

}  // namespace lumexo
