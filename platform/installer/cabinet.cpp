#include "platform/installer/cabinet.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace lumexo::installer {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// zlib counts in uInt; feed longer inputs in pieces.
uInt ChunkOf(std::size_t remaining) {
    return static_cast<uInt>(std::min<std::size_t>(remaining, std::numeric_limits<uInt>::max()));
}

}  // namespace

std::vector<std::uint8_t> CompressCabinet(const std::vector<std::span<const std::uint8_t>>& files) {
    z_stream stream{};
    std::vector<std::uint8_t> out;
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return out;
    std::uint8_t buffer[kChunk];
    auto drain = [&](int flush) {
        int rc;
        do {
            stream.next_out = buffer;
            stream.avail_out = kChunk;
            rc = deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (kChunk - stream.avail_out));
        } while (stream.avail_out == 0 && rc != Z_STREAM_ERROR);
        return rc;
    };
    for (std::span<const std::uint8_t> file : files) {
        std::size_t done = 0;
        while (done < file.size()) {
            uInt piece = ChunkOf(file.size() - done);
            stream.next_in = const_cast<Bytef*>(file.data() + done);
            stream.avail_in = piece;
            (void)drain(Z_NO_FLUSH);  // deflate with Z_NO_FLUSH only reports progress
            done += piece - stream.avail_in;
        }
    }
    stream.next_in = nullptr;
    stream.avail_in = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END && rc != Z_STREAM_ERROR)
        rc = drain(Z_FINISH);
    (void)deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        out.clear();
    return out;
}

std::optional<std::vector<std::vector<std::uint8_t>>> ExpandCabinet(
    std::span<const std::uint8_t> cabinet,
    const std::vector<std::uint64_t>& sizes) {
    // Deflate packs at most 1032 bytes into one, so sizes that promise more than that of the
    // cabinet cannot be right; a damaged or hostile package must not make us allocate them.
    constexpr std::uint64_t kMaxDeflateRatio = 1032;
    const std::uint64_t most = static_cast<std::uint64_t>(cabinet.size()) * kMaxDeflateRatio + 64;
    std::uint64_t total = 0;
    for (std::uint64_t size : sizes) {
        if (size > most - total)
            return std::nullopt;
        total += size;
    }
    std::vector<std::uint8_t> all(static_cast<std::size_t>(total) + 1);  // room to see excess
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::size_t consumed = 0;
    std::size_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        uInt inPiece = ChunkOf(cabinet.size() - consumed);
        uInt outPiece = ChunkOf(all.size() - produced);
        stream.next_in = const_cast<Bytef*>(cabinet.data() + consumed);
        stream.avail_in = inPiece;
        stream.next_out = all.data() + produced;
        stream.avail_out = outPiece;
        rc = inflate(&stream, Z_NO_FLUSH);
        consumed += inPiece - stream.avail_in;
        produced += outPiece - stream.avail_out;
        if (rc == Z_OK && outPiece == stream.avail_out && inPiece == stream.avail_in)
            break;  // no progress: truncated stream
    }
    (void)inflateEnd(&stream);
    if (rc != Z_STREAM_END || produced != total || consumed != cabinet.size())
        return std::nullopt;
    std::vector<std::vector<std::uint8_t>> files;
    std::size_t offset = 0;
    for (std::uint64_t size : sizes) {
        files.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(offset),
                           all.begin() + static_cast<std::ptrdiff_t>(offset + size));
        offset += size;
    }
    return files;
}

std::uint32_t FileChecksum(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        uInt piece = ChunkOf(bytes.size() - done);
        crc = crc32(crc, bytes.data() + done, piece);
        done += piece;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace lumexo::installer
