// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "rastercore/tests/RasterFixtures.h"
#include "rastercore/RotatePixels.h"

using namespace RotImg;
using RotImgTest::TopDownRaster;

namespace {

// Pins down how a picture is turned by an angle: the size of the result, which picture pixel lands
// where, and when a turn is refused. Small letter pictures are compared with written tables, right
// angles with index shuffles defined here, and random turns with RotImgTest::ReferenceTurn.
// Pictures travel as TopDownRaster values with the top row first, while the strided form is fed
// views that begin at the bottom row. The random generators have fixed seeds, so a failing run can
// be repeated.
constexpr std::uint32_t Dot = '.'; // the background pixel in the letter pictures

// Letter pictures: each character is one pixel, rows given top first.
TopDownRaster Letters(const std::vector<std::string>& Rows) {
    // The width is taken from the first row, so Rows must not be empty and its rows must be
    // equally long, or the pixel count no longer matches width times height.
    TopDownRaster Raster{static_cast<int>(Rows.front().size()), static_cast<int>(Rows.size()), {}};
    for (const auto& Row : Rows) {
        for (char Letter : Row) {
            // Going through unsigned char keeps a letter in the low byte; where char is signed, a
            // value above 127 would otherwise set the upper bytes as well.
            Raster.Pixels.push_back(static_cast<unsigned char>(Letter));
        }
    }
    return Raster;
}

std::vector<std::string> AsLetters(const TopDownRaster& Raster) {
    std::vector<std::string> Rows;
    for (int Row = 0; Row < Raster.Height; ++Row) {
        std::string Text;
        for (int Column = 0; Column < Raster.Width; ++Column) {
            // The cast keeps only the low byte, so this undoes Letters for single-byte pixels but
            // would hide a difference in the upper bytes.
            Text += static_cast<char>(Raster.At(Column, Row));
        }
        Rows.push_back(Text);
    }
    return Rows;
}

struct LetterCase {
    const char* Name;
    long double Angle;
    std::vector<std::string> Expected;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// struct; without it a failure would show the case as raw bytes.
void PrintTo(const LetterCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SmallPictureTurn : public testing::TestWithParam<LetterCase> {};

TEST_P(SmallPictureTurn, GivesTheTabledRows) {
    const LetterCase& Case = GetParam();
    const TopDownRaster Result = RotImgTest::Turn(Letters({"abc", "def"}), Case.Angle, Dot);
    EXPECT_EQ(AsLetters(Result), Case.Expected);
}

// Positive angles turn left: at 90 the right column c, f becomes the top row. At 45 the letter b
// appears twice and f not at all, because each result pixel picks a picture pixel and nothing
// makes sure that each picture pixel is picked. The case names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ThreeByTwo, SmallPictureTurn,
    testing::Values(LetterCase{"upright", 0, {"abc", "def"}},
                    LetterCase{"quarter_turn_left", 90, {"cf", "be", "ad"}},
                    LetterCase{"quarter_turn_right", -90, {"da", "eb", "fc"}},
                    LetterCase{"half_turn", 180, {"fed", "cba"}},
                    LetterCase{
                        "three_quarters_of_even_height_loses_bottom_row", 270, {"a.", "b.", "c."}},
                    LetterCase{"eighth_turn", 45, {".bc", "abe", ".d."}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TurnFactors, AreTruncatedNotRounded) {
    // A factor of 65536 stands for 1. The cosine of 45 degrees gives 46340.95, cut to 46340, and
    // the negated sine is cut towards zero as well, to -46340 and not -46341.
    EXPECT_EQ(TurnFactors(45), (TTurnFactors{46340, -46340}));
    // The cosine is so close to 1 that rounding would give 65536; cutting gives 65535. The sine
    // comes to about 0.11 and is cut to 0.
    EXPECT_EQ(TurnFactors(0.0001L), (TTurnFactors{65535, 0}));
    EXPECT_EQ(TurnFactors(90), (TTurnFactors{0, -65536}));
    EXPECT_EQ(TurnFactors(-90), (TTurnFactors{0, 65536}));
    EXPECT_EQ(TurnFactors(180), (TTurnFactors{-65536, 0}));
    // The size follows from the cut factors: 3 * 46340 + 2 * 46340 = 231700, and divided by 65536
    // that is 3.54, cut to 3.
    EXPECT_EQ(RotatedSize(3, 2, 45), (TRasterSize{3, 3}));
}

TEST(NormalizedAngle, KeepsTheSignWithinOneTurn) {
    struct Row {
        long double Angle, Expected;
    };
    // Whole turns are taken off towards zero, so -450 becomes -90 and not 270. 270 must not be
    // folded into -90 either, since those two turns can differ by a pixel. A negative zero for
    // -360 would pass too, as it compares equal to 0.
    for (const Row& Case : {Row{450, 90}, Row{-90, -90}, Row{270, 270}, Row{360, 0}, Row{-360, 0},
                            Row{-450, -90}, Row{540, 180}, Row{720, 0}}) {
        EXPECT_EQ(NormalizedAngle(Case.Angle), Case.Expected) << "angle " << double(Case.Angle);
    }
}

TEST(EquivalentAngles, TurnLikeTheirNormalisedAngle) {
    std::mt19937 Random(7);
    // The sides differ, so a quarter turn taken for an upright or half turn already shows in the
    // size of the result.
    const TopDownRaster Picture = RotImgTest::RandomRaster(7, 4, Random);
    struct Row {
        long double Angle, SameAs;
    };
    for (const Row& Case :
         {Row{360, 0}, Row{720, 0}, Row{-360, 0}, Row{450, 90}, Row{-450, -90}, Row{540, 180}}) {
        EXPECT_EQ(RotImgTest::Turn(Picture, Case.Angle, Dot),
                  RotImgTest::Turn(Picture, Case.SameAs, Dot))
            << "angle " << double(Case.Angle);
    }
}

// The exact quarter and half turns, each written as the index shuffle a person would draw.
TopDownRaster QuarterTurnLeft(const TopDownRaster& P) {
    // The sides swap. Result row 0 reads the picture's last column from top to bottom, so abc over
    // def starts with c, f.
    TopDownRaster R{P.Height, P.Width, {}};
    for (int Row = 0; Row < R.Height; ++Row)
        for (int Column = 0; Column < R.Width; ++Column)
            R.Pixels.push_back(P.At(P.Width - 1 - Row, Column));
    return R;
}
TopDownRaster QuarterTurnRight(const TopDownRaster& P) {
    // Result row 0 reads the picture's first column from bottom to top, so abc over def starts
    // with d, a.
    TopDownRaster R{P.Height, P.Width, {}};
    for (int Row = 0; Row < R.Height; ++Row)
        for (int Column = 0; Column < R.Width; ++Column)
            R.Pixels.push_back(P.At(Row, P.Height - 1 - Column));
    return R;
}
TopDownRaster HalfTurn(const TopDownRaster& P) {
    // The size stays and both indices run backwards, so abc over def becomes fed over cba.
    TopDownRaster R{P.Width, P.Height, {}};
    for (int Row = 0; Row < R.Height; ++Row)
        for (int Column = 0; Column < R.Width; ++Column)
            R.Pixels.push_back(P.At(P.Width - 1 - Column, P.Height - 1 - Row));
    return R;
}

TEST(CardPicture, UprightIsTheSamePicture) {
    std::mt19937 Random(139);
    const TopDownRaster Card = RotImgTest::RandomRaster(139, 213, Random);
    EXPECT_EQ(RotImgTest::Turn(Card, 0, Dot), Card);
}

TEST(CardPicture, RightAnglesAreExactForEverySizeParity) {
    std::mt19937 Random(213);
    // The first four sizes cover each mix of odd and even width and height, because an even side
    // has its middle between two pixels and that is where a turn slips by one. The last two are a
    // single pixel and a single column.
    for (const auto& [W, H] : {std::pair{139, 213}, std::pair{140, 213}, std::pair{139, 214},
                               std::pair{140, 214}, std::pair{1, 1}, std::pair{1, 6}}) {
        const TopDownRaster Card = RotImgTest::RandomRaster(W, H, Random);
        EXPECT_EQ(RotImgTest::Turn(Card, 90, Dot), QuarterTurnLeft(Card)) << W << "x" << H;
        EXPECT_EQ(RotImgTest::Turn(Card, -90, Dot), QuarterTurnRight(Card)) << W << "x" << H;
        EXPECT_EQ(RotImgTest::Turn(Card, 180, Dot), HalfTurn(Card)) << W << "x" << H;
        EXPECT_EQ(RotImgTest::Turn(Card, -180, Dot), HalfTurn(Card)) << W << "x" << H;
        EXPECT_EQ(RotImgTest::Turn(Card, 0, Dot), Card) << W << "x" << H;
    }
    EXPECT_EQ(RotatedSize(139, 213, 90), (TRasterSize{213, 139}));
}

TEST(CardPicture, TinyAngleLosesOneColumnAndOneRow) {
    // The factor for this angle is 65535, so 139 * 65535 / 65536 = 138.998 is cut to 138, and 213
    // becomes 212 the same way.
    EXPECT_EQ(RotatedSize(139, 213, 0.0001L), (TRasterSize{138, 212}));
}

TEST(ThreeQuarterTurn, IsOnePixelOffOnlyForEvenSides) {
    std::mt19937 Random(270);
    // Odd height: 270 is the exact turn, like -90.
    const TopDownRaster OddHeight = RotImgTest::RandomRaster(4, 5, Random);
    EXPECT_EQ(RotImgTest::Turn(OddHeight, 270, Dot), QuarterTurnRight(OddHeight));
    // Even height: the bottom row is missing and background fills the right column.
    const TopDownRaster EvenHeight = RotImgTest::RandomRaster(5, 4, Random);
    const TopDownRaster Turned = RotImgTest::Turn(EvenHeight, 270, Dot);
    const TopDownRaster Exact = QuarterTurnRight(EvenHeight);
    // The loops below read both rasters by the width of Turned, so unequal widths have to end the
    // test here.
    ASSERT_EQ(Turned.Width, Exact.Width);
    for (int Row = 0; Row < Turned.Height; ++Row) {
        for (int Column = 0; Column + 1 < Turned.Width; ++Column) {
            // The turn sits one column to the left of the exact one. Column 0 of the exact turn,
            // which holds the picture's bottom row, is therefore lost: for abc over def the exact
            // rows da, eb, fc become a, b, c, each followed by background.
            EXPECT_EQ(Turned.At(Column, Row), Exact.At(Column + 1, Row));
        }
        EXPECT_EQ(Turned.At(Turned.Width - 1, Row), Dot);
    }
    // Odd width: -270 is exact, like 90; even width loses a column the same way.
    const TopDownRaster OddWidth = RotImgTest::RandomRaster(5, 4, Random);
    EXPECT_EQ(RotImgTest::Turn(OddWidth, -270, Dot), QuarterTurnLeft(OddWidth));
    const TopDownRaster EvenWidth = RotImgTest::RandomRaster(4, 5, Random);
    // This pins the lost column as the expected result. The comparison with the reference alone
    // would still pass if both were changed to give the exact turn.
    EXPECT_NE(RotImgTest::Turn(EvenWidth, -270, Dot), QuarterTurnLeft(EvenWidth));
    EXPECT_EQ(RotImgTest::Turn(EvenWidth, -270, Dot),
              RotImgTest::ReferenceTurn(EvenWidth, -270, Dot));
}

TEST(Pixels, BackgroundColouredPictureIsCopiedAndXByteTravels) {
    constexpr std::uint32_t Teal = 0x00808000;
    // Three of the pixels have a non-zero top byte, and the last differs from the background in
    // that byte alone, so a turn that cleared or masked it would fail.
    TopDownRaster Picture{2, 2, {Teal, 0xAB0000FFu, 0x12345678u, Teal | 0xFF000000u}};
    EXPECT_EQ(RotImgTest::Turn(Picture, 0, Teal), Picture);
    EXPECT_EQ(RotImgTest::Turn(Picture, 90, Teal), QuarterTurnLeft(Picture));

    // Off the right angles too: the centre of the turned bitmap samples the picture's centre,
    // which here has exactly the background colour.
    std::mt19937 Random(30);
    TopDownRaster Odd = RotImgTest::RandomRaster(9, 7, Random);
    // Row 3, column 4 is the centre of a picture 9 wide and 7 high.
    Odd.Pixels[3 * 9 + 4] = Teal;
    const TTurnGeometry Geometry = TurnGeometry(9, 7, 30);
    const TopDownRaster Turned = RotImgTest::Turn(Odd, 30, Teal);
    EXPECT_EQ(Turned.At(Geometry.NW - 1 - Geometry.hx, Geometry.hy), Teal);
    EXPECT_EQ(Turned, RotImgTest::ReferenceTurn(Odd, 30, Teal));
}

TEST(Pixels, BackgroundFillsOnlyOutsideTheTurnedPicture) {
    constexpr std::uint32_t Teal = 0x00808000;
    // A picture of one colour, turned by 30 degrees: every pixel is picture or teal, and the
    // corners of the result are outside the turned picture.
    TopDownRaster Picture{40, 60, std::vector<std::uint32_t>(40 * 60, 0x00FFFFFFu)};
    const TopDownRaster Turned = RotImgTest::Turn(Picture, 30, Teal);
    for (std::uint32_t Pixel : Turned.Pixels) {
        // The turn picks pixels and does not blend them, so a mix of white and teal along the
        // slanted edges fails here. ASSERT stops at the first such pixel instead of reporting each
        // one.
        ASSERT_TRUE(Pixel == Teal || Pixel == 0x00FFFFFFu);
    }
    EXPECT_EQ(Turned.At(0, 0), Teal);
    EXPECT_EQ(Turned.At(Turned.Width - 1, Turned.Height - 1), Teal);
    EXPECT_EQ(Turned.At(Turned.Width / 2, Turned.Height / 2), 0x00FFFFFFu);
}

// Runs the strided form over memory laid out like a top-down image with padded rows.
TopDownRaster TurnTopDownPadded(const TopDownRaster& Picture, long double Angle,
                                std::uint32_t Background, int Padding) {
    const std::ptrdiff_t InStride = Picture.Width + Padding;
    // The filler marks the input padding: a turn that read past the end of a row would carry
    // 0xDEAD into the result and fail the caller's comparison.
    std::vector<std::uint32_t> In(static_cast<std::size_t>(InStride) * Picture.Height, 0xDEAD);
    for (int Row = 0; Row < Picture.Height; ++Row)
        for (int Column = 0; Column < Picture.Width; ++Column)
            In[Row * InStride + Column] = Picture.At(Column, Row);
    const TRasterSize Size = RotatedSize(Picture.Width, Picture.Height, Angle);
    const std::ptrdiff_t OutStride = Size.Width + Padding;
    // The second filler serves two checks. The padding must still hold it after the turn, and a
    // result pixel that was left unwritten shows up as a difference from the expected turn.
    std::vector<std::uint32_t> Out(static_cast<std::size_t>(OutStride) * Size.Height, 0xBEEF);
    // A view starts at the picture's bottom row. In top-down memory that row comes last, so the
    // pointer goes there and the stride is negative: 8 rows of 13 + 3 pixels start at offset 7 *
    // 16 = 112 and step by -16.
    const bool Rendered = RotatePixels(TConstRasterView{In.data() + (Picture.Height - 1) * InStride,
                                                        -InStride, Picture.Width, Picture.Height},
                                       Angle, Background,
                                       TRasterView{Out.data() + (Size.Height - 1) * OutStride,
                                                   -OutStride, Size.Width, Size.Height});
    EXPECT_TRUE(Rendered);
    TopDownRaster Result{Size.Width, Size.Height, {}};
    for (int Row = 0; Row < Size.Height; ++Row) {
        for (int Column = 0; Column < OutStride; ++Column) {
            const std::uint32_t Pixel = Out[Row * OutStride + Column];
            if (Column < Size.Width)
                Result.Pixels.push_back(Pixel);
            else
                EXPECT_EQ(Pixel, 0xBEEFu) << "padding overwritten";
        }
    }
    return Result;
}

TEST(StridedForm, TopDownPaddedMemoryGivesTheSameTurn) {
    std::mt19937 Random(3);
    for (long double Angle : {0.0L, 30.0L, 90.0L, -90.0L, 180.0L, 270.0L, -123.4L}) {
        const TopDownRaster Picture = RotImgTest::RandomRaster(13, 8, Random);
        // The expected value is Turn and not an exact shuffle, because at 270 the even height of 8
        // puts the result one pixel off.
        EXPECT_EQ(TurnTopDownPadded(Picture, Angle, Dot, 3), RotImgTest::Turn(Picture, Angle, Dot))
            << "angle " << double(Angle);
    }
}

TEST(StridedForm, RefusesAResultOfTheWrongSize) {
    std::vector<std::uint32_t> In(6, 1), Out(6, 7);
    // A 3 by 2 picture turned by 90 needs a 2 by 3 result. The view offered has the same six
    // pixels, so comparing areas would not be enough to refuse it.
    EXPECT_FALSE(RotatePixels(TConstRasterView{In.data(), 3, 3, 2}, 90, 0,
                              TRasterView{Out.data(), 3, 3, 2}));
    EXPECT_EQ(Out, std::vector<std::uint32_t>(6, 7));
}

TEST(Renderer, MatchesThePixelByPixelDefinitionOnRandomTurns) {
    std::mt19937 Random(20261220);
    std::uniform_int_distribution<int> Side(1, 64);
    std::uniform_real_distribution<double> Degrees(-1000, 1000);
    for (int Trial = 0; Trial < 400; ++Trial) {
        const int W = Side(Random), H = Side(Random);
        long double Angle = Degrees(Random);
        // A random real number would hardly ever hit a right angle, so 50 of the 400 trials are
        // moved onto one. The cast cuts towards zero: 700 / 90 = 7.8 gives 7 * 90 = 630.
        if (Trial % 8 == 0)
            Angle = 90.0L * static_cast<int>(Angle / 90); // right angles and their multiples
        const TopDownRaster Picture = RotImgTest::RandomRaster(W, H, Random);
        ASSERT_EQ(RotImgTest::Turn(Picture, Angle, Dot),
                  RotImgTest::ReferenceTurn(Picture, Angle, Dot))
            << W << "x" << H << " at " << double(Angle);
    }
}

// Turns that cannot be rendered give a 0 x 0 result and touch no memory at all.
struct UnrenderableCase {
    const char* Name;
    int W;
    int H;
    long double Angle;
};
void PrintTo(const UnrenderableCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class UnrenderableTurn : public testing::TestWithParam<UnrenderableCase> {};

TEST_P(UnrenderableTurn, HasNoSizeAndWritesNothing) {
    const UnrenderableCase& Case = GetParam();
    EXPECT_EQ(RotatedSize(Case.W, Case.H, Case.Angle), (TRasterSize{0, 0}));
    EXPECT_FALSE(TurnGeometry(Case.W, Case.H, Case.Angle).Valid);
    // Both buffers hold just four pixels, far fewer than a case such as 32768 by 1 asks for, so a
    // turn that went ahead would run outside them.
    std::vector<std::uint32_t> Picture(4, 1);
    std::vector<std::uint32_t> Result(4, 9);
    RotatePixels(Picture.data(), Case.W, Case.H, Case.Angle, 0, Result.data());
    EXPECT_EQ(Result, std::vector<std::uint32_t>(4, 9));
}

constexpr long double Infinity = std::numeric_limits<long double>::infinity();

// The largest allowed side of a result is 32767. At 45 degrees, (30000 + 30000) * 0.707 gives
// about 42426, so sides that fit on their own can still be refused once turned. In the last case
// the width times its factor no longer fits 32 bits, and the size check itself must not overflow
// on it.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, UnrenderableTurn,
    testing::Values(UnrenderableCase{"nan", 2, 2, std::numeric_limits<long double>::quiet_NaN()},
                    UnrenderableCase{"plus_infinity", 2, 2, Infinity},
                    UnrenderableCase{"minus_infinity", 2, 2, -Infinity},
                    UnrenderableCase{"zero_width", 0, 2, 0},
                    UnrenderableCase{"negative_height", 2, -1, 0},
                    UnrenderableCase{"width_beyond_16_bits", 32768, 1, 0},
                    UnrenderableCase{"height_beyond_16_bits_after_quarter_turn", 32768, 1, 90},
                    UnrenderableCase{"diagonal_beyond_16_bits", 30000, 30000, 45},
                    UnrenderableCase{"sum_beyond_32_bits", std::numeric_limits<int>::max(), 3, 30}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Range, LargestSidesStillTurn) {
    std::mt19937 Random(32767);
    const TopDownRaster Strip = RotImgTest::RandomRaster(32767, 1, Random);
    EXPECT_EQ(RotImgTest::Turn(Strip, 0, Dot), Strip);
    EXPECT_EQ(RotImgTest::Turn(Strip, 90, Dot), QuarterTurnLeft(Strip));
    EXPECT_EQ(RotatedSize(32767, 32767, 0), (TRasterSize{32767, 32767}));
    // This size depends on the cut factor: 46340 * 46340 / 65536 is 32766.7, while the exact
    // cosine would give 32767.3 and so one pixel more.
    EXPECT_EQ(RotatedSize(23170, 23170, 45), (TRasterSize{32766, 32766}));
}

// The fixed-point terms of the farthest pixels of the largest turns: the sanitizer build
// reports any signed overflow here.
TEST(Range, FixedPointTermsOfTheLargestTurnsStayInRange) {
    // The limit binds the result and not the picture, so a height of 46339 is valid at 45 degrees.
    // Its sum (1 + 46339) * 46340 = 2147395600 lies just below the largest int, 2147483647.
    for (const auto& [W, H, Angle] :
         {std::tuple{23170, 23170, 45.0L}, std::tuple{32767, 32767, 0.0L},
          std::tuple{32767, 32767, 180.0L}, std::tuple{1, 46339, 45.0L},
          std::tuple{20000, 12000, 30.0L}, std::tuple{12000, 20000, -123.0L}}) {
        const TTurnGeometry Geometry = TurnGeometry(W, H, Angle);
        ASSERT_TRUE(Geometry.Valid) << W << "x" << H;
        for (const auto& [Column, Row] :
             {std::pair{0, 0}, std::pair{Geometry.NW - 1, 0}, std::pair{0, Geometry.NH - 1},
              std::pair{Geometry.NW - 1, Geometry.NH - 1}}) {
            const TPoint Sample = PictureSampleFor(Geometry, Column, Row);
            // A corner of the result can map to a point outside the picture, so the bound is a
            // loose 98304 and not the picture's own side.
            EXPECT_LT(std::abs(Sample.X), 3 * 32768);
            EXPECT_LT(std::abs(Sample.Y), 3 * 32768);
        }
    }
}

} // namespace
