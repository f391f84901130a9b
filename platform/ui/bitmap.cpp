#include "platform/ui/bitmap.h"

#include "platform/system/resource.h"

namespace lumexo {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t ReadU32(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint32_t>(data[offset]) |
           (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

std::uint16_t ReadU16(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void WriteU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

Bitmap::Bitmap(int width, int height, COLORREF fill)
    : m_width(width > 0 ? width : 0),
      m_height(height > 0 ? height : 0),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill) {}

std::unique_ptr<Bitmap> DecodeBmp(std::span<const std::uint8_t> data) {
    std::size_t start = 0;
    if (data.size() >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M')
        start = kFileHeaderSize;
    std::span<const std::uint8_t> dib = data.subspan(start);
    if (dib.size() < kInfoHeaderSize)
        return nullptr;
    const std::uint32_t headerSize = ReadU32(dib, 0);
    if (headerSize < kInfoHeaderSize || headerSize > dib.size())
        return nullptr;
    const auto width = static_cast<std::int32_t>(ReadU32(dib, 4));
    const auto rawHeight = static_cast<std::int32_t>(ReadU32(dib, 8));
    const std::uint16_t bitCount = ReadU16(dib, 14);
    const std::uint32_t compression = ReadU32(dib, 16);
    std::uint32_t colorsUsed = ReadU32(dib, 32);
    constexpr std::uint32_t kRgb = 0;
    constexpr std::uint32_t kBitFields = 3;
    if (width <= 0 || rawHeight == 0 || width > 16384 || rawHeight > 16384 || rawHeight < -16384)
        return nullptr;
    if (compression != kRgb && !(compression == kBitFields && bitCount == 32))
        return nullptr;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return nullptr;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;

    std::size_t offset = headerSize;
    if (compression == kBitFields && headerSize == kInfoHeaderSize)
        offset += 12;  // the three masks follow a plain info header; ordinary BGRX is assumed
    std::vector<COLORREF> palette;
    if (bitCount <= 8) {
        if (colorsUsed == 0 || colorsUsed > (1u << bitCount))
            colorsUsed = 1u << bitCount;
        if (dib.size() < offset + 4 * colorsUsed)
            return nullptr;
        for (std::uint32_t i = 0; i < colorsUsed; ++i) {
            const std::size_t entry = offset + 4 * i;
            palette.push_back(Rgb(dib[entry + 2], dib[entry + 1], dib[entry]));
        }
        offset += 4 * colorsUsed;
    }
    // With a file header, the pixel data starts where the header says.
    if (start == kFileHeaderSize) {
        const std::uint32_t bitsOffset = ReadU32(data, 10);
        if (bitsOffset >= kFileHeaderSize + offset)
            offset = bitsOffset - kFileHeaderSize;
    }
    const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    if (dib.size() < offset + stride * static_cast<std::size_t>(height))
        return nullptr;

    auto bitmap = std::make_unique<Bitmap>(width, height);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        const std::size_t line = offset + stride * static_cast<std::size_t>(row);
        for (int x = 0; x < width; ++x) {
            COLORREF colour = 0;
            switch (bitCount) {
                case 32:
                case 24: {
                    const std::size_t at = line + static_cast<std::size_t>(x) * (bitCount / 8);
                    colour = Rgb(dib[at + 2], dib[at + 1], dib[at]);
                    break;
                }
                default: {
                    const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                    const std::uint8_t byte = dib[line + bit / 8];
                    const int shift = 8 - bitCount - static_cast<int>(bit % 8);
                    const std::size_t index = (byte >> shift) & ((1u << bitCount) - 1);
                    if (index >= palette.size())
                        return nullptr;
                    colour = palette[index];
                }
            }
            bitmap->SetPixel(x, y, colour);
        }
    }
    return bitmap;
}

std::vector<std::uint8_t> EncodeBmp24(const Bitmap& bitmap) {
    const std::size_t stride = ((static_cast<std::size_t>(bitmap.width()) * 24 + 31) / 32) * 4;
    const std::size_t imageSize = stride * static_cast<std::size_t>(bitmap.height());
    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    WriteU32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + imageSize));
    WriteU32(out, 0);
    WriteU32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize));
    WriteU32(out, static_cast<std::uint32_t>(kInfoHeaderSize));
    WriteU32(out, static_cast<std::uint32_t>(bitmap.width()));
    WriteU32(out, static_cast<std::uint32_t>(bitmap.height()));
    WriteU16(out, 1);
    WriteU16(out, 24);
    WriteU32(out, 0);
    WriteU32(out, static_cast<std::uint32_t>(imageSize));
    WriteU32(out, 2835);  // 72 dots per inch
    WriteU32(out, 2835);
    WriteU32(out, 0);
    WriteU32(out, 0);
    for (int row = bitmap.height() - 1; row >= 0; --row) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const COLORREF colour = bitmap.Pixel(x, row);
            out.push_back(static_cast<std::uint8_t>(BlueOf(colour)));
            out.push_back(static_cast<std::uint8_t>(GreenOf(colour)));
            out.push_back(static_cast<std::uint8_t>(RedOf(colour)));
        }
        for (std::size_t pad = static_cast<std::size_t>(bitmap.width()) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

std::unique_ptr<Bitmap> LoadBitmapResource(HMODULE module, int id) {
    if (id <= 0 || id > 0xFFFF)
        return nullptr;
    const auto data = FindResourceData(module, ResourceId(RT_BITMAP), ResourceId(id));
    if (!data)
        return nullptr;
    return DecodeBmp(*data);
}

}  // namespace lumexo
