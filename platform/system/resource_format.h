#pragma once
// The layout of a module's resource table, written by lumexo-rc at build time and read by
// the resource functions. All numbers are little-endian.
//
// The table is the descriptor of one ELF note (owner "Lumexo", type kNoteType) in its own
// allocated note section "lumexo_rsrc". Being a loaded note, it is found in a running module
// through its program headers, and in a module file through its section headers, without
// running any of the module's code.
//
//   header   magic "LXRSRC01" | u32 version | u32 entry count | u64 table size in bytes
//   entries  u32 type id | u32 name id | u64 data offset | u64 data size   (count times)
//   strings and data, anywhere behind the entries, every offset from the table's start
//
// An id with kIntegerIdFlag set is the integer in its low 16 bits; otherwise it is the offset
// of a string: u32 length in UTF-16 code units, then the code units.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumexo::resource_format {

inline constexpr std::string_view kSectionName = "lumexo_rsrc";
inline constexpr std::string_view kNoteName = "Lumexo";  // stored with its terminating zero
inline constexpr std::uint32_t kNoteType = 0x4C585253;   // "LXRS"

inline constexpr std::string_view kMagic = "LXRSRC01";
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kEntrySize = 24;
inline constexpr std::uint32_t kIntegerIdFlag = 0x80000000u;

}  // namespace lumexo::resource_format
