#pragma once
// The cabinet of a package: the bytes of its files, one after another, compressed as one zlib
// stream. Files are cut out again by their sizes, in the order they were put in.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumexo::installer {

std::vector<std::uint8_t> CompressCabinet(const std::vector<std::span<const std::uint8_t>>& files);

// The files of `cabinet` with the given sizes; nothing when the stream is damaged or does not
// hold exactly that many bytes.
std::optional<std::vector<std::vector<std::uint8_t>>> ExpandCabinet(
    std::span<const std::uint8_t> cabinet,
    const std::vector<std::uint64_t>& sizes);

// The CRC-32 of `bytes` (zlib's), the check kept for every file of a package.
std::uint32_t FileChecksum(std::span<const std::uint8_t> bytes);

}  // namespace lumexo::installer
