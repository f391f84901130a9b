#pragma once
// Device-independent bitmaps: colours in the original platform's 0x00BBGGRR form, decoded from
// BMP data (a module's RT_BITMAP resource holds the data with or without the file header) and
// encoded as 24-bit BMP files. Free of the toolkit, so commands can own bitmaps.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/system/module.h"

namespace lumexo {

using COLORREF = std::uint32_t;

inline constexpr COLORREF Rgb(int red, int green, int blue) {
    return static_cast<COLORREF>(red & 0xFF) | (static_cast<COLORREF>(green & 0xFF) << 8) |
           (static_cast<COLORREF>(blue & 0xFF) << 16);
}
inline constexpr int RedOf(COLORREF colour) {
    return static_cast<int>(colour & 0xFF);
}
inline constexpr int GreenOf(COLORREF colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
inline constexpr int BlueOf(COLORREF colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

// "No colour", as the original image lists' CLR_NONE.
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class Bitmap {
  public:
    Bitmap(int width, int height, COLORREF fill = 0);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Top-down, row by row.
    COLORREF Pixel(int x, int y) const { return m_pixels[Index(x, y)]; }
    void SetPixel(int x, int y, COLORREF colour) { m_pixels[Index(x, y)] = colour; }
    const std::vector<COLORREF>& pixels() const { return m_pixels; }

    bool operator==(const Bitmap& other) const = default;

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<COLORREF> m_pixels;
};

// Decodes uncompressed BMP data of 1, 4, 8, 24 or 32 bits per pixel, bottom-up or top-down,
// with or without the 14-byte file header. Null for anything else or for truncated data.
[[nodiscard]] std::unique_ptr<Bitmap> DecodeBmp(std::span<const std::uint8_t> data);

// A 24-bit BMP file (file header included).
std::vector<std::uint8_t> EncodeBmp24(const Bitmap& bitmap);

// Loads the RT_BITMAP resource `id` of `module` (null: the executable), as the original
// platform's LoadImage with a device-independent section. Null when the module has no such
// resource or its data cannot be decoded.
[[nodiscard]] std::unique_ptr<Bitmap> LoadBitmapResource(HMODULE module, int id);

}  // namespace lumexo
