// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "rastercore/RotatePixels.h"
#include "rastercore/tests/RasterFixtures.h"

using namespace RotImg;
using RotImgTest::TopDownRaster;

namespace {

constexpr std::uint32_t Felt = 0x00808000; // the table's teal behind the turned card
constexpr std::uint32_t Untouched = 0xBEEF0000u;

enum class TLayout { BottomUp, TopDown };

// Rows three pixels apart from each other's cache lines, rows of whole 16-pixel lines each
// followed by a padding line, or rows without gaps (a power-of-two side puts sixteen of them
// in the same cache sets).
enum class TStrides { Odd, WholeLines, Exact };

std::ptrdiff_t StrideFor(int Width, TStrides Strides) {
    switch (Strides) {
    case TStrides::Odd:
        return Width + 3;
    case TStrides::WholeLines:
        return Width + (16 - Width % 16) % 16 + 16;
    case TStrides::Exact:
        break;
    }
    return Width;
}

const char* StridesName(TStrides Strides) {
    switch (Strides) {
    case TStrides::Odd:
        return " on odd strides";
    case TStrides::WholeLines:
        return " on whole-line strides";
    case TStrides::Exact:
        break;
    }
    return " on rows without gaps";
}

// The turn along the given paths over padded memory, top-down (negative stride) or bottom-up,
// with the padding of the result checked to stay untouched.
// LineOffset places the picture's first pixel so many pixels past a 64-byte cache line; below
// 0 it lies wherever the allocation puts it.
TopDownRaster TurnAlong(const TopDownRaster& Picture, long double Angle, const TRenderPaths& Paths,
                        TLayout Layout, TStrides Strides = TStrides::Odd, int LineOffset = -1) {
    const std::ptrdiff_t InStride = StrideFor(Picture.Width, Strides);
    std::vector<std::uint32_t> Memory(static_cast<std::size_t>(InStride) * Picture.Height + 32,
                                      0xDEAD);
    std::uint32_t* In = Memory.data();
    if (LineOffset >= 0) {
        const auto Past = static_cast<int>(reinterpret_cast<std::uintptr_t>(In) / 4 % 16);
        In += (16 - Past) % 16 + LineOffset;
    }
    for (int Row = 0; Row < Picture.Height; ++Row) {
        const int Line = Layout == TLayout::TopDown ? Row : Picture.Height - 1 - Row;
        for (int Column = 0; Column < Picture.Width; ++Column) {
            In[static_cast<std::size_t>(Line * InStride + Column)] = Picture.At(Column, Row);
        }
    }
    const TRasterSize Size = RotatedSize(Picture.Width, Picture.Height, Angle);
    const std::ptrdiff_t OutStride = StrideFor(Size.Width, Strides);
    std::vector<std::uint32_t> Out(static_cast<std::size_t>(OutStride) * Size.Height, Untouched);
    const bool TopDown = Layout == TLayout::TopDown;
    const TConstRasterView InView{In + (TopDown ? (Picture.Height - 1) * InStride : 0),
                                  TopDown ? -InStride : InStride, Picture.Width, Picture.Height};
    // A turn of a sliver can be 0 pixels high: then there is no row to start from.
    const std::ptrdiff_t LastLine = Size.Height > 0 ? (Size.Height - 1) * OutStride : 0;
    const TRasterView OutView{TopDown && LastLine > 0 ? Out.data() + LastLine : Out.data(),
                              TopDown ? -OutStride : OutStride, Size.Width, Size.Height};
    EXPECT_TRUE(RotatePixels(InView, Angle, Felt, OutView, Paths));
    TopDownRaster Result{Size.Width, Size.Height, {}};
    for (int Row = 0; Row < Size.Height; ++Row) {
        const int Line = TopDown ? Row : Size.Height - 1 - Row;
        for (int Column = 0; Column < OutStride; ++Column) {
            const std::uint32_t Pixel = Out[static_cast<std::size_t>(Line * OutStride + Column)];
            if (Column < Size.Width) {
                Result.Pixels.push_back(Pixel);
            } else if (Pixel != Untouched) {
                ADD_FAILURE() << "padding after row " << Row << " overwritten";
                return Result;
            }
        }
    }
    return Result;
}

struct PathCase {
    const char* Name;
    TRenderPaths Paths;
};
void PrintTo(const PathCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Each path forced on its own, then together. Tiles much smaller than the pictures put tile
// edges inside spans, inside the picture and beside it.
const PathCase Paths[] = {
    {"portable_rows", {TChoice::Never, false, -1, 1}},
    {"portable_tiles", {TChoice::Never, false, 7, 1}},
    {"vector_rows", {TChoice::Always, false, -1, 1}},
    {"vector_tiles", {TChoice::Always, false, 13, 1}},
    {"portable_right_angles", {TChoice::Never, true, -1, 1}},
    {"vector_right_angles", {TChoice::Always, true, -1, 1}},
    {"vector_right_angles_tiles", {TChoice::Always, true, 5, 1}},
    {"vector_right_angles_threads", {TChoice::Always, true, -1, 6}},
    {"threads_tiles_right_angles", {TChoice::Automatic, true, 11, 3}},
    {"threads_without_right_angles", {TChoice::Always, false, -1, 4}},
    {"eight_row_blocks", {TChoice::Always, true, -1, 1, TChoice::Never, TChoice::Never}},
    {"line_blocks", {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Never}},
    {"line_blocks_streaming", {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Always}},
    {"line_blocks_tiles_threads",
     {TChoice::Automatic, true, 32, 3, TChoice::Always, TChoice::Always}},
    {"portable_line_blocks", {TChoice::Never, true, 16, 1, TChoice::Always, TChoice::Always}},
    {"staged_rows",
     {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Never, TChoice::Always}},
    {"staged_rows_streaming",
     {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Always, TChoice::Always}},
    {"staged_rows_tiles_threads",
     {TChoice::Automatic, true, 32, 3, TChoice::Always, TChoice::Never, TChoice::Always}},
    {"line_blocks_in_place",
     {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Never, TChoice::Never}},
    {"streamed_rows", {TChoice::Always, false, -1, 1, TChoice::Automatic, TChoice::Always}},
    {"streamed_rows_tiles", {TChoice::Always, false, 13, 1, TChoice::Automatic, TChoice::Always}},
    {"streamed_rows_tiles_threads",
     {TChoice::Always, false, 7, 3, TChoice::Automatic, TChoice::Always}},
    {"huge_tiles", {TChoice::Always, true, INT_MAX, 1}},
    {"huge_tiles_line_blocks",
     {TChoice::Always, true, INT_MAX - 1, 1, TChoice::Always, TChoice::Always}},
    {"huge_tiles_without_right_angles", {TChoice::Automatic, false, INT_MAX, 3}},
    {"automatic", {}},
};

// Right angles and their multiples, angles whose factors truncate to exactly 0 and +-1 without
// being right angles (so without the centre corrections), tiny angles and angles near 45.
const long double ExactAndNearAngles[] = {
    0,        90,       -90,         180,          -180,         270,          -270,    360,
    -360,     450,      -450,        540,          -540,         630,          -630,    720,
    1e-12L,   -1e-12L,  90 + 1e-10L, -90 - 1e-10L, 180 - 1e-10L, 270 + 1e-10L, 0.0001L, -0.0001L,
    45,       -45,      44.9999L,    45.0001L,     135,          -135.00001L,  30,      -30,
    89.9999L, 90.0001L, 0.5L,        359.9999L};

struct SizeCase {
    int W;
    int H;
};
// Odd and even sides both ways, thin strips and a single pixel; the card, whose sides leave
// part blocks of eight at the ends of its rows and columns.
// Sides at and beside the 16-pixel blocks of whole lines, so that blocks and the rows and
// columns left over meet at every offset.
const SizeCase Sizes[] = {{1, 1},   {1, 2},   {2, 1},    {2, 2},    {1, 37},  {37, 1},  {2, 40},
                          {40, 3},  {3, 2},   {5, 4},    {4, 5},    {8, 8},   {9, 9},   {16, 9},
                          {17, 33}, {64, 63}, {70, 101}, {71, 100}, {7, 8},   {8, 7},   {139, 213},
                          {16, 16}, {15, 17}, {31, 32},  {32, 31},  {33, 48}, {47, 49}, {64, 64}};

// The pixel-by-pixel turns are slow to compute, so every path shares them.
struct ExpectedTurn {
    TopDownRaster Picture;
    long double Angle;
    TopDownRaster Turned;
};

const std::vector<ExpectedTurn>& ExactAndNearTurns() {
    static const std::vector<ExpectedTurn> Turns = [] {
        std::vector<ExpectedTurn> All;
        std::mt19937 Random(4507);
        for (const SizeCase& Size : Sizes) {
            const TopDownRaster Picture = RotImgTest::RandomRaster(Size.W, Size.H, Random);
            for (long double Angle : ExactAndNearAngles) {
                All.push_back({Picture, Angle, RotImgTest::ReferenceTurn(Picture, Angle, Felt)});
            }
        }
        return All;
    }();
    return Turns;
}

class RenderPath : public testing::TestWithParam<PathCase> {};

TEST_P(RenderPath, MatchesThePixelByPixelTurnAtExactAndNearAngles) {
    const TRenderPaths& Chosen = GetParam().Paths;
    for (const ExpectedTurn& Expected : ExactAndNearTurns()) {
        const TopDownRaster& Picture = Expected.Picture;
        const TLayout Layout =
            (Picture.Width + Picture.Height) % 2 == 0 ? TLayout::TopDown : TLayout::BottomUp;
        for (const TStrides Strides : {TStrides::Odd, TStrides::WholeLines}) {
            ASSERT_EQ(TurnAlong(Picture, Expected.Angle, Chosen, Layout, Strides), Expected.Turned)
                << Picture.Width << "x" << Picture.Height << " at "
                << static_cast<double>(Expected.Angle) << StridesName(Strides);
        }
    }
}

TEST_P(RenderPath, MatchesThePixelByPixelTurnOnRandomTurns) {
    const TRenderPaths& Chosen = GetParam().Paths;
    std::mt19937 Random(20260131);
    std::uniform_int_distribution<int> Side(1, 260);
    std::uniform_int_distribution<int> ThinSide(1, 3);
    std::uniform_real_distribution<double> Degrees(-800, 800);
    for (int Trial = 0; Trial < 60; ++Trial) {
        int W = Side(Random);
        int H = Side(Random);
        if (Trial % 6 == 1) {
            W = ThinSide(Random);
        } else if (Trial % 6 == 4) {
            H = ThinSide(Random);
        }
        long double Angle = Degrees(Random);
        if (Trial % 5 == 0) {
            Angle = 90.0L * static_cast<int>(Angle / 90);
        }
        const TopDownRaster Picture = RotImgTest::RandomRaster(W, H, Random);
        const TLayout Layout = Trial % 2 == 0 ? TLayout::TopDown : TLayout::BottomUp;
        const TStrides Strides = Trial % 3 == 0   ? TStrides::WholeLines
                                 : Trial % 3 == 1 ? TStrides::Odd
                                                  : TStrides::Exact;
        ASSERT_EQ(TurnAlong(Picture, Angle, Chosen, Layout, Strides),
                  RotImgTest::ReferenceTurn(Picture, Angle, Felt))
            << W << "x" << H << " at " << static_cast<double>(Angle);
    }
}

INSTANTIATE_TEST_SUITE_P(Forced, RenderPath, testing::ValuesIn(Paths),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Large enough for the automatic choice to render by tiles over several threads, and every
// way forced onto threads of its own, so that bands sharing a picture and a result are run side
// by side (the thread sanitizer build runs these).
TEST(LargePicture, EveryWayOnSeveralThreadsMatchesThePixelByPixelTurn) {
    std::mt19937 Random(1500);
    // Beyond four million turned pixels at both angles.
    const TopDownRaster Picture = RotImgTest::RandomRaster(2200, 2000, Random);
    const PathCase Ways[] = {
        {"automatic", {}},
        {"portable_rows_on_5_threads", {TChoice::Never, false, -1, 5}},
        {"vector_tiles_on_8_threads", {TChoice::Always, false, 300, 8}},
        {"right_angle_copies_in_tiles_on_7_threads", {TChoice::Automatic, true, 64, 7}},
    };
    for (long double Angle : {30.0L, 270.0L}) {
        const TopDownRaster Expected = RotImgTest::ReferenceTurn(Picture, Angle, Felt);
        for (const PathCase& Way : Ways) {
            ASSERT_EQ(TurnAlong(Picture, Angle, Way.Paths, TLayout::TopDown), Expected)
                << Way.Name << " at " << static_cast<double>(Angle);
        }
    }
}

// Power-of-two sides put every row of a block in one cache set, which the automatic choice
// meets with blocks of whole lines, staged through a small buffer on rows without gaps; the
// side beside it has rows off the line boundaries. Streaming and staging are also forced, as
// the automatic choice streams only larger results, and stages a streamed one, through deep
// bands, only on one thread.
// The wide picture turns into a result taller than one tile of staged rows, with a part band
// of rows and a part stretch of columns at its ends.
TEST(LargePicture, QuarterAndHalfTurnsMatchThePixelByPixelTurnAtPowerOfTwoSides) {
    std::mt19937 Random(1024);
    for (const SizeCase Size : {SizeCase{1024, 1024}, SizeCase{1000, 1024}, SizeCase{1130, 200}}) {
        const TopDownRaster Picture = RotImgTest::RandomRaster(Size.W, Size.H, Random);
        for (long double Angle : {90.0L, -90.0L, 180.0L}) {
            const TopDownRaster Expected = RotImgTest::ReferenceTurn(Picture, Angle, Felt);
            for (const TChoice Streaming : {TChoice::Automatic, TChoice::Always}) {
                for (const TChoice Staged : {TChoice::Automatic, TChoice::Always}) {
                    TRenderPaths Chosen;
                    Chosen.StreamingStores = Streaming;
                    Chosen.StagedRows = Staged;
                    for (const TStrides Strides :
                         {TStrides::WholeLines, TStrides::Odd, TStrides::Exact}) {
                        ASSERT_EQ(TurnAlong(Picture, Angle, Chosen, TLayout::TopDown, Strides),
                                  Expected)
                            << Size.W << "x" << Size.H << " at " << static_cast<double>(Angle)
                            << StridesName(Strides)
                            << (Streaming == TChoice::Always ? ", streaming" : "")
                            << (Staged == TChoice::Always ? ", staged" : "");
                    }
                }
            }
        }
    }
}

// A picture too large for the last-level cache is staged through deep bands that ask for its
// lines ahead, two buffers taking turns, when one thread streams its quarter turn into rows of a
// power-of-two width. The result's 2100 rows leave a part tile of rows, and the part band at its
// end is shallower than the rest; the same bands forced onto several threads split at rows of
// their own.
TEST(LargePicture, QuarterTurnsOfAPictureBeyondTheLastCacheMatchThePixelByPixelTurn) {
    std::mt19937 Random(4096);
    const TopDownRaster Picture = RotImgTest::RandomRaster(2100, 4096, Random);
    const PathCase Ways[] = {
        {"automatic_one_thread", {TChoice::Automatic, true, 0, 1}},
        {"staged_streaming_threads",
         {TChoice::Always, true, 0, 6, TChoice::Always, TChoice::Always, TChoice::Always}},
    };
    for (long double Angle : {90.0L, -90.0L}) {
        const TopDownRaster Expected = RotImgTest::ReferenceTurn(Picture, Angle, Felt);
        for (const PathCase& Way : Ways) {
            for (const TStrides Strides : {TStrides::WholeLines, TStrides::Exact}) {
                ASSERT_EQ(TurnAlong(Picture, Angle, Way.Paths, TLayout::TopDown, Strides), Expected)
                    << Way.Name << " at " << static_cast<double>(Angle) << StridesName(Strides);
            }
        }
    }
}

// A picture whose rows start off the cache lines, as a heap bitmap's do, fills the first and
// last line of each row only in part, and the result rows that take those pixels lie beside the
// quarter turn's whole-line blocks. Every offset within a line, both ways round, on rows of whole
// lines and on odd rows; pictures so narrow that the rows left at both ends meet, or that no
// whole block is left; bands split over threads at rows of their own.
TEST(LinePlacement, QuarterTurnsOfPicturesStartingAnywhereInALineMatchThePixelByPixelTurn) {
    std::mt19937 Random(64);
    const PathCase Ways[] = {
        {"in_place", {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Never, TChoice::Never}},
        {"in_place_streaming",
         {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Always, TChoice::Never}},
        {"in_place_tiles_threads",
         {TChoice::Always, true, 32, 3, TChoice::Always, TChoice::Never, TChoice::Never}},
        {"staged", {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Never, TChoice::Always}},
        {"staged_streaming",
         {TChoice::Always, true, -1, 1, TChoice::Always, TChoice::Always, TChoice::Always}},
        {"staged_threads",
         {TChoice::Always, true, -1, 5, TChoice::Always, TChoice::Never, TChoice::Always}},
    };
    for (const SizeCase Size : {SizeCase{20, 9}, SizeCase{17, 40}, SizeCase{40, 33},
                                SizeCase{100, 130}, SizeCase{257, 70}}) {
        const TopDownRaster Picture = RotImgTest::RandomRaster(Size.W, Size.H, Random);
        for (long double Angle : {90.0L, 270.0L}) {
            const TopDownRaster Expected = RotImgTest::ReferenceTurn(Picture, Angle, Felt);
            for (const TStrides Strides : {TStrides::WholeLines, TStrides::Odd}) {
                for (int LineOffset = 0; LineOffset < 16; ++LineOffset) {
                    for (const PathCase& Way : Ways) {
                        const TLayout Layout =
                            LineOffset % 2 == 0 ? TLayout::TopDown : TLayout::BottomUp;
                        ASSERT_EQ(TurnAlong(Picture, Angle, Way.Paths, Layout, Strides, LineOffset),
                                  Expected)
                            << Way.Name << ", " << Size.W << "x" << Size.H << " at "
                            << static_cast<double>(Angle) << StridesName(Strides) << ", "
                            << LineOffset << " pixels past a line";
                    }
                }
            }
        }
    }
}

// A tile side is the caller's to choose: one far beyond the picture is the picture's own
// side, whatever the kernels add to it. The picture is large enough for whole-line blocks and
// tiles by default, with sides that leave part blocks at every edge.
struct HugeTileCase {
    const char* Name;
    int TileSide;
};
void PrintTo(const HugeTileCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class HugeTileSide : public testing::TestWithParam<HugeTileCase> {};

TEST_P(HugeTileSide, TurnsAsThePixelByPixelTurnDoes) {
    std::mt19937 Random(1001);
    const TopDownRaster Picture = RotImgTest::RandomRaster(1001, 1003, Random);
    for (long double Angle : {90.0L, -90.0L, 270.0L, 180.0L, 30.0L}) {
        const TopDownRaster Expected = RotImgTest::ReferenceTurn(Picture, Angle, Felt);
        for (const TChoice LineBlocks : {TChoice::Automatic, TChoice::Never}) {
            TRenderPaths Chosen;
            Chosen.TileSide = GetParam().TileSide;
            Chosen.LineBlocks = LineBlocks;
            Chosen.Threads = 1;
            ASSERT_EQ(TurnAlong(Picture, Angle, Chosen, TLayout::TopDown, TStrides::WholeLines),
                      Expected)
                << "at " << static_cast<double>(Angle)
                << (LineBlocks == TChoice::Never ? " by blocks of eight" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tiles, HugeTileSide,
                         testing::Values(HugeTileCase{"int_max", INT_MAX},
                                         HugeTileCase{"int_max_less_1", INT_MAX - 1},
                                         HugeTileCase{"int_max_less_15", INT_MAX - 15},
                                         HugeTileCase{"two_to_the_30", 1 << 30},
                                         HugeTileCase{"beyond_the_largest_turn", 32768},
                                         HugeTileCase{"one_beyond_the_picture", 1004}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The plain loop the benchmarks measure the fast paths against is itself the rule.
TEST(ReferencePath, MatchesThePixelByPixelTurn) {
    std::mt19937 Random(99);
    std::uniform_int_distribution<int> Side(1, 90);
    std::uniform_real_distribution<double> Degrees(-400, 400);
    for (int Trial = 0; Trial < 40; ++Trial) {
        const int W = Side(Random);
        const int H = Side(Random);
        const long double Angle = Trial < 8 ? ExactAndNearAngles[Trial] : Degrees(Random);
        const TopDownRaster Picture = RotImgTest::RandomRaster(W, H, Random);
        const TRasterSize Size = RotatedSize(W, H, Angle);
        std::vector<std::uint32_t> Out(static_cast<std::size_t>(Size.Width) * Size.Height);
        const std::vector<std::uint32_t> In = RotImgTest::BottomUp(Picture);
        ASSERT_TRUE(
            RotatePixelsReference(TConstRasterView{In.data(), W, W, H}, Angle, Felt,
                                  TRasterView{Out.data(), Size.Width, Size.Width, Size.Height}));
        ASSERT_EQ(RotImgTest::FromBottomUp(Out, Size.Width, Size.Height),
                  RotImgTest::ReferenceTurn(Picture, Angle, Felt))
            << W << "x" << H << " at " << static_cast<double>(Angle);
    }
}

TEST(EveryPath, RefusesAResultOfTheWrongSizeWritingNothing) {
    std::vector<std::uint32_t> In(6, 1);
    std::vector<std::uint32_t> Out(6, 7);
    for (const PathCase& Case : Paths) {
        EXPECT_FALSE(RotatePixels(TConstRasterView{In.data(), 3, 3, 2}, 90, 0,
                                  TRasterView{Out.data(), 3, 3, 2}, Case.Paths))
            << Case.Name;
        EXPECT_FALSE(RotatePixelsReference(TConstRasterView{In.data(), 3, 3, 2}, 90, 0,
                                           TRasterView{Out.data(), 3, 3, 2}));
    }
    EXPECT_EQ(Out, std::vector<std::uint32_t>(6, 7));
}

} // namespace
