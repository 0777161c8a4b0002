// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "rastercore/RotatePixels.h"

using namespace RotImg;

namespace {

// Checks the mapping of points that goes with a turned picture, and the scaling and shifting of
// points. Corners supplies a picture's outline clockwise from the top left, and the tests map it
// in place and compare the whole list. Both mapping functions take the index of the last point and
// not a count, so 3 covers the four corners and -1 covers none.
std::vector<TPoint> Corners(int W, int H) {
    return {{0, 0}, {W, 0}, {W, H}, {0, H}};
}

struct OutlineCase {
    const char* Name;
    int W;
    int H;
    long double Angle;
    std::vector<TPoint> Expected;
};
void PrintTo(const OutlineCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PictureOutline : public testing::TestWithParam<OutlineCase> {};

TEST_P(PictureOutline, CornersLandWhereTheTurnedBitmapHasThem) {
    const OutlineCase& Case = GetParam();
    // The mapping needs the turned size as well as the picture's, and RotatedSize supplies it so
    // that points and pixels agree on where the result lies.
    const TRasterSize Turned = RotatedSize(Case.W, Case.H, Case.Angle);
    std::vector<TPoint> Points = Corners(Case.W, Case.H);
    RotatePoints(Points.data(), 3, Case.Angle, Case.W, Case.H, Turned.Width, Turned.Height);
    EXPECT_EQ(Points, Case.Expected);
}

// The corners lie one past the last pixel, which is why -1 appears. At 90 a point (x, y) of the 3
// by 2 picture goes to (y, 2 - x), so (3, 0) lands on (0, -1), just outside the result.
INSTANTIATE_TEST_SUITE_P(
    Corners, PictureOutline,
    testing::Values(
        OutlineCase{"small_quarter_turn", 3, 2, 90, {{0, 2}, {0, -1}, {2, -1}, {2, 2}}},
        OutlineCase{"card_upright", 139, 213, 0, {{0, 0}, {139, 0}, {139, 213}, {0, 213}}},
        OutlineCase{"card_half_turn", 139, 213, 180, {{138, 212}, {-1, 212}, {-1, -1}, {138, -1}}},
        OutlineCase{"card_quarter_turn", 139, 213, 90, {{0, 138}, {0, -1}, {213, -1}, {213, 138}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RotatePoints, NegativeLastIndexOrNonFiniteAngleMapsNothing) {
    std::vector<TPoint> Points = Corners(3, 2);
    RotatePoints(Points.data(), -1, 90, 3, 2, 2, 3);
    EXPECT_EQ(Points, Corners(3, 2));
    // With an angle that is not finite the points stay as they were, so the same list can be used
    // again for the next check.
    RotatePoints(Points.data(), 3, std::numeric_limits<long double>::quiet_NaN(), 3, 2, 2, 3);
    EXPECT_EQ(Points, Corners(3, 2));
    RotatePoints(Points.data(), 3, std::numeric_limits<long double>::infinity(), 3, 2, 2, 3);
    EXPECT_EQ(Points, Corners(3, 2));
}

TEST(RotatePoints, MapsOnlyUpToTheLastIndex) {
    std::vector<TPoint> Points = Corners(3, 2);
    // Last index 1 maps two points; the other two keep their old coordinates.
    RotatePoints(Points.data(), 1, 90, 3, 2, 2, 3);
    EXPECT_EQ(Points, (std::vector<TPoint>{{0, 2}, {0, -1}, {3, 2}, {0, 2}}));
}

struct TransformCase {
    const char* Name;
    TPoint In;
    float sx, sy, dx, dy;
    TPoint Expected;
};
void PrintTo(const TransformCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Transform : public testing::TestWithParam<TransformCase> {};

TEST_P(Transform, ScalesShiftsAndRoundsHalfToEven) {
    const TransformCase& Case = GetParam();
    TPoint Point = Case.In;
    // Last index 0 means exactly one point, so the address of a single TPoint is enough.
    TransformPoints(&Point, 0, Case.sx, Case.sy, Case.dx, Case.dy);
    EXPECT_EQ(Point, Case.Expected);
}

constexpr float Huge = std::numeric_limits<float>::max();

// Ties go to the even neighbour: 3 * 0.5 = 1.5 and 5 * 0.5 = 2.5 both give 2. Scaling comes before
// shifting: 10 * 1.5 - 1 = 14, where the other order would give 13.5. The last two cases matter
// because a plain cast of such a float to int is undefined; the NaN affects its own coordinate and
// leaves the other at 1.
INSTANTIATE_TEST_SUITE_P(
    Points, Transform,
    testing::Values(
        TransformCase{"drawing_position", {0, 0}, 1, 1, 57, 20, {57, 20}},
        TransformCase{"ties_go_to_even", {0, 0}, 1, 1, 2.5f, 3.5f, {2, 4}},
        TransformCase{"negative_ties_go_to_even", {0, 0}, 1, 1, -2.5f, -3.5f, {-2, -4}},
        TransformCase{"scaled_tie", {3, 5}, 0.5f, 0.5f, 0, 0, {2, 2}},
        TransformCase{"scale_then_shift", {10, 20}, 1.5f, 0.25f, -1, 1, {14, 6}},
        TransformCase{"beyond_int_saturates",
                      {1, -1},
                      Huge,
                      Huge,
                      0,
                      0,
                      {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}},
        TransformCase{
            "nan_gives_zero", {1, 1}, std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, {0, 1}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TransformPoints, NegativeLastIndexChangesNothing) {
    TPoint Point{4, 5};
    TransformPoints(&Point, -1, 2, 2, 1, 1);
    EXPECT_EQ(Point, (TPoint{4, 5}));
}

} // namespace
