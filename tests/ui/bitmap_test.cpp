/*
 * Checks that bitmaps survive encoding to 24-bit BMP data and decoding again, that a hand-built
 * palette image is read correctly, that damaged data yields a null pointer, and that colours pack
 * into the expected bytes. Each decoded result is tested for null before it is dereferenced.
 */
#include "platform/ui/bitmap.h"

#include <gtest/gtest.h>

namespace lumexo {
namespace {

// Red follows the column, green the row and blue both, so flipped rows or swapped channels break
// the comparison. Pixel (1, 2), for example, is Rgb(10, 40, 15).
Bitmap Pattern(int width, int height) {
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Rgb(x * 10, y * 20, (x + y) * 5));
    return bitmap;
}

TEST(BitmapTest, Encoded24BitFilesDecodeToTheSamePixels) {
    // Widths 1 to 4 exercise every row padding.
    for (int width : {1, 2, 3, 4, 16, 36}) {
        // Rows hold 3 bytes a pixel, rounded up to a multiple of 4: widths 1, 2, 3 and 4 need 1,
        // 2, 3 and 0 padding bytes.
        const Bitmap original = Pattern(width, 5);
        const std::vector<std::uint8_t> file = EncodeBmp24(original);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[28], 24) << "bits per pixel";
        auto decoded = DecodeBmp(file);
        ASSERT_NE(decoded, nullptr) << width;
        EXPECT_EQ(*decoded, original) << width;
        // The same data without its file header, as a resource holds it.
        auto withoutHeader = DecodeBmp(std::span<const std::uint8_t>(file).subspan(14));
        // The file header stores where the pixels start, so without it the decoder must work that
        // out from the info header.
        ASSERT_NE(withoutHeader, nullptr) << width;
        EXPECT_EQ(*withoutHeader, original) << width;
    }
}

// A 2 × 2 8-bit palette image stored top-down (negative height), built by hand.
TEST(BitmapTest, PaletteAndTopDownImagesDecode) {
    std::vector<std::uint8_t> dib(40, 0);
    // Writes the value low byte first, as BMP fields require, whatever the byte order of the
    // machine.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, static_cast<std::uint32_t>(-2));
    dib[12] = 1;
    dib[14] = 8;
    put32(32, 2);  // two palette entries
    // Entries are stored as blue, green, red and a spare byte, so 10 20 30 reads back as Rgb(0x30,
    // 0x20, 0x10).
    const std::uint8_t palette[] = {0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0};
    dib.insert(dib.end(), std::begin(palette), std::end(palette));
    const std::uint8_t rows[] = {0, 1, 0, 0, 1, 1, 0, 0};  // each row padded to 4 bytes
    dib.insert(dib.end(), std::begin(rows), std::end(rows));

    auto bitmap = DecodeBmp(dib);
    ASSERT_NE(bitmap, nullptr);
    // Only the first stored row contains index 0, so reading the rows bottom-up would put the
    // other colour here.
    EXPECT_EQ(bitmap->Pixel(0, 0), Rgb(0x30, 0x20, 0x10));
    EXPECT_EQ(bitmap->Pixel(1, 0), Rgb(0xD0, 0xE0, 0xF0));
    EXPECT_EQ(bitmap->Pixel(0, 1), Rgb(0xD0, 0xE0, 0xF0));
}

TEST(BitmapTest, DamagedDataIsRefused) {
    // At width 4 a row is 12 bytes with no padding, so cutting 3 bytes off the end loses a real
    // pixel.
    const std::vector<std::uint8_t> file = EncodeBmp24(Pattern(4, 4));
    struct {
        const char* name;
        std::vector<std::uint8_t> data;
    } kCases[] = {
        {"empty", {}},
        {"header only", std::vector<std::uint8_t>(file.begin(), file.begin() + 30)},
        {"pixels cut short", std::vector<std::uint8_t>(file.begin(), file.end() - 3)},
        {"compressed",
         [&] {
             auto copy = file;
             copy[30] = 1;  // RLE8
             return copy;
         }()},
        {"16 bits",
         [&] {
             auto copy = file;
             copy[28] = 16;
             return copy;
         }()},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(DecodeBmp(c.data), nullptr) << c.name;
}

TEST(BitmapTest, ColourParts) {
    // Red sits in the lowest byte and blue in the third: 240 is F0 and 226 is E2, giving 00E2F0F0.
    constexpr COLORREF mask = Rgb(240, 240, 226);
    EXPECT_EQ(mask, 0x00E2F0F0u);
    EXPECT_EQ(RedOf(mask), 240);
    EXPECT_EQ(GreenOf(mask), 240);
    EXPECT_EQ(BlueOf(mask), 226);
}

}  // namespace
}  // namespace lumexo
