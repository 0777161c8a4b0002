// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <random>
#include <string>

#include "app/ColorKey.h"
#include "vcl/Graphics.h"

namespace {

// Checks how a card's index is hidden in the colours of its picture and read back, and how a frame
// or the band around it is recoloured. The tables drive one test for writing a key colour and one
// for reading it; the free tests cover the colour helpers and the frame replacement. Bitmaps are
// made in memory from a QImage, changed by ColorKey, then read pixel by pixel through PixelOf. The
// last test joins both directions, encoding a random picture for each index from 0 to 51 and
// decoding what came out.
struct Rgb {
    int R, G, B;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; without it a mismatch
// would be shown as raw bytes.
void PrintTo(const Rgb& Colour, std::ostream* Out) {
    *Out << "(" << Colour.R << ", " << Colour.G << ", " << Colour.B << ")";
}

Vcl::TBitmap OnePixel(Rgb Colour) {
    QImage Image(1, 1, QImage::Format_RGB32);
    Image.setPixel(0, 0, qRgb(Colour.R, Colour.G, Colour.B));
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Image);
    return Bitmap;
}

// A 24-bit line stores blue, green, red, so red is the third byte. The step of 3 bytes per pixel
// holds for pf24bit alone: a 32-bit bitmap would be read at the wrong offsets.
Rgb PixelOf(Vcl::TBitmap& Bitmap, int X, int Y) {
    const std::uint8_t* Pixel = Bitmap.ScanLine(Y) + 3 * X;
    return {Pixel[2], Pixel[1], Pixel[0]};
}

// Name becomes part of the test's name, so it must be unique in its table and made of letters,
// digits and underscores.
struct EncodeCase {
    const char* Name;
    Rgb In;
    int Index;
    Rgb Out;
};
void PrintTo(const EncodeCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Encoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, WritesTheKeyColourOfTheFirstMatchingClass) {
    const EncodeCase& Case = GetParam();
    Vcl::TBitmap Bitmap = OnePixel(Case.In);
    ColorKey::EncodeCardIndex(Bitmap, static_cast<std::uint8_t>(Case.Index));
    // The bitmap was set from a 32-bit image and must come out as 24-bit, which the read in the
    // next check relies on.
    EXPECT_EQ(Bitmap.PixelFormat(), Vcl::pf24bit);
    EXPECT_EQ(PixelOf(Bitmap, 0, 0), Case.Out);
}

// A light channel counts down from 255 and black counts up from 0: for index 4, red gives 255 - 4
// = 251 and black gives 4. Near shades snap to the pure key, so (227, 0, 27) with index 1 becomes
// (254, 0, 0). The threshold cases sit right at the limits: (128, 128, 0) stays, while one more
// step of green makes it yellow, (253, 253, 0).
INSTANTIATE_TEST_SUITE_P(
    Classes, Encoding,
    testing::Values(EncodeCase{"white_keeps_index_0", {255, 255, 255}, 0, {255, 255, 255}},
                    EncodeCase{"black_keeps_index_0", {0, 0, 0}, 0, {0, 0, 0}},
                    EncodeCase{"white_for_index_4", {255, 255, 255}, 4, {251, 251, 251}},
                    EncodeCase{"black_for_index_4", {0, 0, 0}, 4, {4, 4, 4}},
                    EncodeCase{"red_for_index_4", {255, 0, 0}, 4, {251, 0, 0}},
                    EncodeCase{"yellow_for_index_4", {255, 255, 0}, 4, {251, 251, 0}},
                    EncodeCase{"blue_for_index_4", {0, 0, 255}, 4, {0, 0, 251}},
                    EncodeCase{"red_threshold_is_inclusive", {203, 40, 40}, 2, {253, 0, 0}},
                    EncodeCase{"white_threshold_is_strict", {203, 210, 210}, 2, {203, 210, 210}},
                    EncodeCase{"yellow_needs_green_above_128", {128, 128, 0}, 2, {128, 128, 0}},
                    EncodeCase{"yellow_takes_red_of_128", {128, 129, 0}, 2, {253, 253, 0}},
                    EncodeCase{"no_class_stays", {200, 200, 100}, 3, {200, 200, 100}},
                    EncodeCase{"table_colour_stays", {0, 128, 128}, 3, {0, 128, 128}},
                    EncodeCase{"hearts_red_for_index_1", {227, 0, 27}, 1, {254, 0, 0}},
                    EncodeCase{"spades_black_for_index_0", {25, 23, 28}, 0, {0, 0, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct DecodeCase {
    const char* Name;
    Rgb Shown;
    int Index;
};
void PrintTo(const DecodeCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, ReadsTheIndexBack) {
    const DecodeCase& Case = GetParam();
    EXPECT_EQ(ColorKey::DecodeCardIndex(static_cast<std::uint8_t>(Case.Shown.R),
                                        static_cast<std::uint8_t>(Case.Shown.G),
                                        static_cast<std::uint8_t>(Case.Shown.B)),
              Case.Index);
}

// Decoding undoes the subtraction: red 204 gives 255 - 204 = 51, while 203 would give 52 and is
// answered with -1. Blue reaches further, 255 - 129 = 126. Dark grey is read directly, 10 for 10,
// and the table's and the band's own colours must never pass for a card.
INSTANTIATE_TEST_SUITE_P(Pixels, Decoding,
                         testing::Values(DecodeCase{"red_of_index_51", {204, 0, 0}, 51},
                                         DecodeCase{"red_at_203_is_no_card", {203, 0, 0}, -1},
                                         DecodeCase{"blue_of_index_126", {0, 0, 129}, 126},
                                         DecodeCase{"dark_grey_is_index_10", {10, 10, 10}, 10},
                                         DecodeCase{"table_is_no_card", {0, 128, 128}, -1},
                                         DecodeCase{"band_silver_is_no_card", {192, 192, 192}, -1},
                                         DecodeCase{"no_class_is_no_card", {200, 200, 100}, -1},
                                         DecodeCase{"yellow_of_index_3", {252, 252, 0}, 3},
                                         DecodeCase{"white_of_index_3", {252, 252, 252}, 3}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The bytes come out from the high one down, C0, 80, 40. The top byte takes no part in the
// comparison: 0x12 and 0x7F still match, but a difference of one in the lowest byte does not.
TEST(ColourHelpers, SplitInMemoryOrderAndCompareOnlyRgb) {
    EXPECT_EQ(ColorKey::SplitColor(0x00C08040), (std::array<std::uint8_t, 3>{0xC0, 0x80, 0x40}));
    EXPECT_TRUE(ColorKey::SameRGB(0x12C08040, 0x7FC08040));
    EXPECT_FALSE(ColorKey::SameRGB(0x00C08040, 0x00C08041));
}

Vcl::TBitmap Filled(int W, int H, QRgb Colour) {
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(Colour);
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Image);
    return Bitmap;
}

TEST(ReplaceColorInFrame, TouchesOnlyTheOuterBandWhenNotInside) {
    Vcl::TBitmap Card = Filled(139, 213, qRgb(0, 0, 0));
    // 12632256 is 0xC0C0C0, the (192, 192, 192) expected below. The frame leaves 5 pixels at the
    // left and top and 10 at the right and bottom, since 139 - 129 and 213 - 203 are both 10.
    ColorKey::ReplaceColorInFrame(Card, Vcl::clBlack, 12632256, false, {5, 5, 129, 203});
    for (int y = 0; y < 213; ++y) {
        for (int x = 0; x < 139; ++x) {
            // Right and bottom are exclusive, so column 129 and row 203 already belong to the
            // band.
            const bool Band = x < 5 || x >= 129 || y < 5 || y >= 203;
            const Rgb Want = Band ? Rgb{192, 192, 192} : Rgb{0, 0, 0};
            ASSERT_EQ(PixelOf(Card, x, y), Want) << "at " << x << ", " << y;
        }
    }
}

TEST(ReplaceColorInFrame, InsideTouchesOnlyTheFrameAndOnlyTheGivenColour) {
    Vcl::TBitmap Picture = Filled(10, 10, qRgb(1, 2, 3));
    // The format must be set before the line is fetched: the pointer below steps 3 bytes per pixel
    // and writes straight into the bitmap.
    Picture.SetPixelFormat(Vcl::pf24bit);
    std::uint8_t* Other = Picture.ScanLine(4) + 3 * 4;
    // Byte 0 is blue, so the pixel at (4, 4) turns from (1, 2, 3) into (1, 2, 9) and no longer
    // matches the colour to replace.
    Other[0] = 9; // one pixel of another colour inside the frame
    ColorKey::ReplaceColorInFrame(Picture, Vcl::RGB(1, 2, 3), Vcl::RGB(7, 8, 9), true,
                                  {2, 3, 6, 5});
    EXPECT_EQ(PixelOf(Picture, 2, 3), (Rgb{7, 8, 9}));
    EXPECT_EQ(PixelOf(Picture, 5, 4), (Rgb{7, 8, 9}));
    EXPECT_EQ(PixelOf(Picture, 6, 4), (Rgb{1, 2, 3})); // right edge lies outside
    EXPECT_EQ(PixelOf(Picture, 3, 5), (Rgb{1, 2, 3})); // bottom edge lies outside
    EXPECT_EQ(PixelOf(Picture, 4, 4), (Rgb{1, 2, 9}));
}

// A frame that covers no pixel leaves nothing to change inside it and makes the whole bitmap its
// outside. That is why (0, 0) stays black in the first half and the far corner (5, 3) of the 6 x 4
// bitmap turns white in the second.
TEST(ReplaceColorInFrame, EmptyInvertedOrDistantFramesAreHarmless) {
    for (const Vcl::TRect& Frame :
         {Vcl::TRect{0, 0, 0, 0}, Vcl::TRect{8, 8, 2, 2}, Vcl::TRect{-50, -50, -10, -10},
          Vcl::TRect{100, 100, 200, 200}}) {
        Vcl::TBitmap Inside = Filled(6, 4, qRgb(0, 0, 0));
        ColorKey::ReplaceColorInFrame(Inside, Vcl::clBlack, Vcl::clWhite, true, Frame);
        EXPECT_EQ(PixelOf(Inside, 0, 0), (Rgb{0, 0, 0}));
        Vcl::TBitmap Outside = Filled(6, 4, qRgb(0, 0, 0));
        ColorKey::ReplaceColorInFrame(Outside, Vcl::clBlack, Vcl::clWhite, false, Frame);
        EXPECT_EQ(PixelOf(Outside, 5, 3), (Rgb{255, 255, 255}));
    }
}

TEST(EncodeCardIndex, IsIdempotentForEveryIndexTheKeyCarries) {
    // The fixed seed gives the same picture on each run, so a failing index can be reproduced.
    std::mt19937 Random(52);
    QImage Image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            Image.setPixel(x, y, 0xFF000000u | (Random() & 0xFFFFFFu));
    for (int Index = 0; Index <= 51; ++Index) {
        Vcl::TBitmap Once;
        Once.SetHandle(Image);
        ColorKey::EncodeCardIndex(Once, static_cast<std::uint8_t>(Index));
        Vcl::TBitmap Twice;
        // The second pass starts from the result of the first. At index 51 red has become 204,
        // still within the red class that begins at 203, so it must be written as 204 again.
        Twice.SetHandle(Once.Handle());
        ColorKey::EncodeCardIndex(Twice, static_cast<std::uint8_t>(Index));
        ASSERT_EQ(Once.Handle(), Twice.Handle()) << "index " << Index;
        // Every key colour decodes back to the index.
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const Rgb Pixel = PixelOf(Once, x, y);
                const int Decoded = ColorKey::DecodeCardIndex(static_cast<std::uint8_t>(Pixel.R),
                                                              static_cast<std::uint8_t>(Pixel.G),
                                                              static_cast<std::uint8_t>(Pixel.B));
                // -1 is allowed because many random colours fall in no class and keep their value;
                // what may not happen is a pixel that names another card.
                ASSERT_TRUE(Decoded == -1 || Decoded == Index)
                    << "index " << Index << " decoded as " << Decoded;
            }
        }
    }
}

} // namespace
