// SPDX-License-Identifier: MIT
// The geometry of a turn: the angle reduced, its fixed-point factors, the turned size and the
// centres, where a result pixel samples the picture, and the point mappings of the outline.
#include "rastercore/RotatePixels.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "rastercore/Kernels.h"

namespace RotImg {
namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;
using Internal::One;

int SaturatedInt(long double Value) {
    if (std::isnan(Value)) {
        return 0;
    }
    if (Value <= static_cast<long double>(INT_MIN)) {
        return INT_MIN;
    }
    if (Value >= static_cast<long double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(Value);
}

// Halves to the even integer: the default rounding mode of rintl.
long double RoundHalfEven(long double Value) {
    return std::rint(Value);
}

// An even turned side gets its centre one pixel lower only at these exact angles, so that the
// upright and quarter-turned cards copy every picture pixel.
bool WidthCentreCorrected(long double A) {
    return A == 0.0L || A == -90.0L;
}
bool HeightCentreCorrected(long double A) {
    return A == 0.0L || A == 90.0L;
}

int CentreOf(int Side, bool Corrected) {
    return Side / 2 - (Corrected && Side % 2 == 0 ? 1 : 0);
}

} // namespace

long double NormalizedAngle(long double Angle) {
    const long double Turns = Angle / 360.0L;
    return (Turns - std::trunc(Turns)) * 360.0L;
}

long double TurnAngle(long double Angle) {
    return -NormalizedAngle(Angle) * Pi / 180.0L;
}

TTurnFactors TurnFactors(long double Angle) {
    // The right angles are what a card is most often turned by: their factors are known
    // exactly, and are what the cosine and sine below truncate to, without their cost.
    const long double A = NormalizedAngle(Angle);
    if (A == 0.0L) {
        return {static_cast<std::int32_t>(One), 0};
    }
    if (A == 90.0L || A == -270.0L) {
        return {0, -static_cast<std::int32_t>(One)};
    }
    if (A == 180.0L || A == -180.0L) {
        return {-static_cast<std::int32_t>(One), 0};
    }
    if (A == 270.0L || A == -90.0L) {
        return {0, static_cast<std::int32_t>(One)};
    }
    const long double Theta = TurnAngle(Angle);
    if (!std::isfinite(Theta)) {
        return {0, 0};
    }
    // |cos| and |sin| never exceed 1, so both products fit comfortably in 32 bits.
    return {static_cast<std::int32_t>(std::cos(Theta) * One),
            static_cast<std::int32_t>(std::sin(Theta) * One)};
}

TTurnGeometry TurnGeometry(int W, int H, long double Angle) {
    TTurnGeometry Geometry{};
    Geometry.W = W;
    Geometry.H = H;
    Geometry.A = NormalizedAngle(Angle);
    if (!std::isfinite(Geometry.A) || W <= 0 || H <= 0) {
        return Geometry;
    }
    const TTurnFactors Factors = TurnFactors(Angle);
    Geometry.C = Factors.C;
    Geometry.S = Factors.S;

    // The sizes are bits 16-31 of a 32-bit sum; a sum that would need more than 31 bits has
    // no 16-bit size, so such a turn is outside the renderer's range.
    const std::int64_t AbsC = std::abs(static_cast<std::int64_t>(Factors.C));
    const std::int64_t AbsS = std::abs(static_cast<std::int64_t>(Factors.S));
    const std::int64_t WidthSum = AbsC * W + AbsS * H;
    const std::int64_t HeightSum = AbsS * W + AbsC * H;
    if (WidthSum > INT32_MAX || HeightSum > INT32_MAX) {
        return Geometry;
    }
    Geometry.NW = static_cast<int>(WidthSum >> 16);
    Geometry.NH = static_cast<int>(HeightSum >> 16);
    Geometry.cx = W / 2;
    Geometry.cy = H / 2;
    Geometry.hx = CentreOf(Geometry.NW, WidthCentreCorrected(Geometry.A));
    Geometry.hy = CentreOf(Geometry.NH, HeightCentreCorrected(Geometry.A));
    Geometry.Valid = true;
    return Geometry;
}

TRasterSize RotatedSize(int W, int H, long double Angle) {
    const TTurnGeometry Geometry = TurnGeometry(W, H, Angle);
    return {Geometry.NW, Geometry.NH};
}

// With both turned sides at most 32767 every offset is at most about 16384 in magnitude and
// |C| + |S| is at most 65536 * sqrt(2), so x * C - y * S and x * S + y * C stay below 1.6e9:
// the 32-bit fixed-point arithmetic of the turn cannot overflow.
TPoint PictureSampleFor(const TTurnGeometry& Geometry, int Column, int Row) {
    const std::int32_t x = Column - (Geometry.NW - 1 - Geometry.hx);
    const std::int32_t y = Row - (Geometry.NH - 1 - Geometry.hy);
    return {((x * Geometry.C - y * Geometry.S) >> 16) + Geometry.cx,
            ((x * Geometry.S + y * Geometry.C) >> 16) + Geometry.cy};
}

namespace Internal {

TTurnCheck CheckTurn(const TTurnGeometry& Geometry, const TConstRasterView& Picture,
                     const TRasterView& Result) {
    if (!Geometry.Valid || Result.Width != Geometry.NW || Result.Height != Geometry.NH) {
        return TTurnCheck::Refused;
    }
    if (Geometry.NW == 0 || Geometry.NH == 0) {
        return TTurnCheck::NothingToDraw;
    }
    if (Picture.Bottom == nullptr || Result.Bottom == nullptr) {
        return TTurnCheck::Refused;
    }
    return TTurnCheck::Ready;
}

} // namespace Internal

void RotatePoints(TPoint* Points, int LastIndex, long double Angle, int W, int H, int NW, int NH) {
    const long double A = NormalizedAngle(Angle);
    if (LastIndex < 0 || Points == nullptr || !std::isfinite(A)) {
        return;
    }
    const long double Theta = -A * Pi / 180.0L;
    const long double s = std::sin(Theta);
    const long double c = std::cos(Theta);
    const long double ox = CentreOf(NW, WidthCentreCorrected(A));
    const long double oy = CentreOf(NH, HeightCentreCorrected(A));
    const long double pcx = W / 2;
    const long double pcy = H / 2;
    for (int Index = 0; Index <= LastIndex; ++Index) {
        const long double dx = Points[Index].X - pcx;
        const long double dy = Points[Index].Y - pcy;
        Points[Index].X = SaturatedInt(RoundHalfEven(dx * c - dy * s) + ox);
        Points[Index].Y = SaturatedInt(RoundHalfEven(dx * s + dy * c) + oy);
    }
}

void TransformPoints(TPoint* Points, int LastIndex, float sx, float sy, float dx, float dy) {
    if (LastIndex < 0 || Points == nullptr) {
        return;
    }
    for (int Index = 0; Index <= LastIndex; ++Index) {
        const long double x = Points[Index].X;
        const long double y = Points[Index].Y;
        Points[Index].X = SaturatedInt(RoundHalfEven(x * sx + static_cast<long double>(dx)));
        Points[Index].Y = SaturatedInt(RoundHalfEven(y * sy + static_cast<long double>(dy)));
    }
}

} // namespace RotImg
