// SPDX-License-Identifier: MIT
#include "rastercore/RotatePixels.h"
#include "rastercore/Threads.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace RotImg {
namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr std::int64_t One = 65536; // 1.0 in 16.16 fixed point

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

namespace {

// One turn made ready for rendering: the geometry, the picture and the result raster.
struct TTurn {
    TTurnGeometry Geometry;
    TConstRasterView Picture;
    TRasterView Result;
    std::uint32_t Background;
    std::int32_t FirstX; // x of result column 0
    std::int32_t FirstY; // y of result row 0
    // The picture pixel at offset 0, 0 from the picture's centre, so that samples are
    // addressed straight by the shifted fixed-point terms.
    const std::uint32_t* Centre;
};

// The columns [First, End) of a result row whose samples lie inside the picture; outside
// them the row shows the background.
struct TSpan {
    int First;
    int End;
};

std::int64_t FloorDivide(std::int64_t Numerator, std::int64_t Denominator) {
    std::int64_t Quotient = Numerator / Denominator;
    if (Numerator % Denominator != 0 && (Numerator < 0) != (Denominator < 0)) {
        --Quotient;
    }
    return Quotient;
}

std::int64_t CeilDivide(std::int64_t Numerator, std::int64_t Denominator) {
    return -FloorDivide(-Numerator, Denominator);
}

// The columns c of [First, End) where Lowest <= Start + c * Step <= Highest.
void ClipToRange(std::int64_t Start, std::int64_t Step, std::int64_t Lowest, std::int64_t Highest,
                 std::int64_t& First, std::int64_t& End) {
    if (Step == 0) {
        if (Start < Lowest || Start > Highest) {
            End = First;
        }
        return;
    }
    std::int64_t Low = 0;
    std::int64_t High = 0;
    if (Step > 0) {
        Low = CeilDivide(Lowest - Start, Step);
        High = FloorDivide(Highest - Start, Step);
    } else {
        Low = CeilDivide(Highest - Start, Step);
        High = FloorDivide(Lowest - Start, Step);
    }
    First = std::max(First, Low);
    End = std::min(End, High + 1);
}

// The fixed-point terms of column 0 of a row: x * C - y * S and x * S + y * C.
struct TRowTerms {
    std::int32_t U;
    std::int32_t V;
};

TRowTerms RowTerms(const TTurn& Turn, int Row) {
    const std::int32_t y = Row + Turn.FirstY;
    return {Turn.FirstX * Turn.Geometry.C - y * Turn.Geometry.S,
            Turn.FirstX * Turn.Geometry.S + y * Turn.Geometry.C};
}

// One bound of a row's span, Start + c * Step against a limit, followed down the rows: from
// row to row Start moves by a constant, so the quotient that gives the bound's column moves
// by a constant quotient and remainder, with no division or multiplication on the way.
class TBoundWalk {
public:
    // Numerator / Step for the first row; Change is what Numerator gains each row.
    TBoundWalk(std::int64_t Numerator, std::int64_t Change, std::int64_t Step)
        : FStep(Step), FQuotient(FloorDivide(Numerator, Step)),
          FRemainder(Numerator - FQuotient * Step), FChangeQuotient(FloorDivide(Change, Step)),
          FChangeRemainder(Change - FChangeQuotient * Step) {}
    std::int64_t Floor() const { return FQuotient; }
    std::int64_t Ceiling() const { return FQuotient + (FRemainder != 0 ? 1 : 0); }
    void NextRow() {
        FQuotient += FChangeQuotient;
        FRemainder += FChangeRemainder;
        if (FRemainder >= FStep) {
            FRemainder -= FStep;
            ++FQuotient;
        }
    }

private:
    std::int64_t FStep; // > 0
    std::int64_t FQuotient;
    std::int64_t FRemainder; // 0 <= FRemainder < FStep
    std::int64_t FChangeQuotient;
    std::int64_t FChangeRemainder;
};

// The columns c where Lowest <= Start + c * Step <= Highest, row after row, Start gaining
// StartChange each row.
class TRangeWalk {
public:
    TRangeWalk(std::int64_t Start, std::int64_t StartChange, std::int64_t Step, std::int64_t Lowest,
               std::int64_t Highest)
        : FStep(Step), FStart(Start), FStartChange(StartChange), FLowest(Lowest), FHighest(Highest),
          // A negative step walks the same range the other way:
          // -Highest <= -Start + c * -Step <= -Lowest.
          FLow(Step > 0 ? Lowest - Start : Start - Highest, Step > 0 ? -StartChange : StartChange,
               Step != 0 ? std::abs(Step) : 1),
          FHigh(Step > 0 ? Highest - Start : Start - Lowest, Step > 0 ? -StartChange : StartChange,
                Step != 0 ? std::abs(Step) : 1) {}
    void Narrow(std::int64_t& First, std::int64_t& End) const {
        if (FStep == 0) {
            if (FStart < FLowest || FStart > FHighest) {
                End = First;
            }
            return;
        }
        First = std::max(First, FLow.Ceiling());
        End = std::min(End, FHigh.Floor() + 1);
    }
    void NextRow() {
        FStart += FStartChange;
        FLow.NextRow();
        FHigh.NextRow();
    }

private:
    std::int64_t FStep;
    std::int64_t FStart;
    std::int64_t FStartChange;
    std::int64_t FLowest;
    std::int64_t FHighest;
    TBoundWalk FLow;
    TBoundWalk FHigh;
};

// The spans of consecutive rows from FirstRow on, at a few additions a row. u = floor(U /
// 65536) + cx lies in 0..W-1 exactly when -cx * 65536 <= U <= (W - cx) * 65536 - 1, a linear
// bound on the term, and likewise for v. Within the result's columns the 32-bit terms do not
// overflow, so these bounds over 64 bits give the per-pixel test's columns. The span is one
// run of columns, since u and v each move one way along a row.
class TSpanWalk {
public:
    TSpanWalk(const TTurn& Turn, int FirstRow)
        : FWidth(Turn.Geometry.NW),
          FU(RowTerms(Turn, FirstRow).U, -static_cast<std::int64_t>(Turn.Geometry.S),
             Turn.Geometry.C, -static_cast<std::int64_t>(Turn.Geometry.cx) * One,
             static_cast<std::int64_t>(Turn.Geometry.W - Turn.Geometry.cx) * One - 1),
          FV(RowTerms(Turn, FirstRow).V, Turn.Geometry.C, Turn.Geometry.S,
             -static_cast<std::int64_t>(Turn.Geometry.cy) * One,
             static_cast<std::int64_t>(Turn.Geometry.H - Turn.Geometry.cy) * One - 1) {}
    // The current row's span; then the walk moves on to the next row.
    TSpan Next() {
        std::int64_t First = 0;
        std::int64_t End = FWidth;
        FU.Narrow(First, End);
        FV.Narrow(First, End);
        FU.NextRow();
        FV.NextRow();
        return First < End ? TSpan{static_cast<int>(First), static_cast<int>(End)} : TSpan{0, 0};
    }

private:
    std::int64_t FWidth;
    TRangeWalk FU;
    TRangeWalk FV;
};

std::uint32_t* ResultRow(const TTurn& Turn, int Row) {
    return Turn.Result.Bottom + Row * Turn.Result.Stride;
}

// The pixel offset of a pointer within its cache line.
int LineOffset(const std::uint32_t* Pixel) {
    return static_cast<int>((reinterpret_cast<std::uintptr_t>(Pixel) / sizeof(std::uint32_t)) % 16);
}

// Samples columns [First, End) of a row known to lie inside the picture, without a test.
void SampleRunPortable(const TTurn& Turn, const TRowTerms& Terms, int First, int End,
                       std::uint32_t* Out) {
    const std::int32_t C = Turn.Geometry.C;
    const std::int32_t S = Turn.Geometry.S;
    const std::ptrdiff_t Stride = Turn.Picture.Stride;
    const std::uint32_t* const Centre = Turn.Centre;
    std::int32_t U = Terms.U + First * C;
    std::int32_t V = Terms.V + First * S;
    int Column = First;
    // Four samples a step: their loads are independent, so the processor overlaps them.
    for (; Column + 4 <= End; Column += 4) {
        const std::uint32_t P0 = Centre[(V >> 16) * Stride + (U >> 16)];
        const std::uint32_t P1 = Centre[((V + S) >> 16) * Stride + ((U + C) >> 16)];
        const std::uint32_t P2 = Centre[((V + 2 * S) >> 16) * Stride + ((U + 2 * C) >> 16)];
        const std::uint32_t P3 = Centre[((V + 3 * S) >> 16) * Stride + ((U + 3 * C) >> 16)];
        Out[Column] = P0;
        Out[Column + 1] = P1;
        Out[Column + 2] = P2;
        Out[Column + 3] = P3;
        U += 4 * C;
        V += 4 * S;
    }
    for (; Column < End; ++Column) {
        Out[Column] = Centre[(V >> 16) * Stride + (U >> 16)];
        U += C;
        V += S;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define ROTIMG_VECTOR_GATHERS 1

// Where eight neighbouring columns sample the picture, from their terms in the lanes.
__attribute__((target("avx2"))) inline __m256i GatherOffsets(__m256i U, __m256i V, __m256i Stride) {
    return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(V, 16), Stride),
                            _mm256_srai_epi32(U, 16));
}

// Sixteen samples a step in two independent gathers, so that one gathers while the other's
// offsets are formed; the lanes hold neighbouring columns' terms. A span's last part is
// sampled again from eight columns before its end rather than pixel by pixel: those pixels
// get the same values twice. Gather offsets are 32-bit, which the caller checks the picture
// allows.
__attribute__((target("avx2"))) void SampleRunVector(const TTurn& Turn, const TRowTerms& Terms,
                                                     int First, int End, std::uint32_t* Out) {
    if (End - First < 8) {
        SampleRunPortable(Turn, Terms, First, End, Out);
        return;
    }
    const std::int32_t C = Turn.Geometry.C;
    const std::int32_t S = Turn.Geometry.S;
    const __m256i Lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i Stride = _mm256_set1_epi32(static_cast<std::int32_t>(Turn.Picture.Stride));
    const __m256i LaneU = _mm256_mullo_epi32(Lanes, _mm256_set1_epi32(C));
    const __m256i LaneV = _mm256_mullo_epi32(Lanes, _mm256_set1_epi32(S));
    const __m256i StepU = _mm256_set1_epi32(8 * C);
    const __m256i StepV = _mm256_set1_epi32(8 * S);
    const int* Centre = reinterpret_cast<const int*>(Turn.Centre);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(Terms.U + First * C), LaneU);
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(Terms.V + First * S), LaneV);
    int Column = First;
    for (; Column + 16 <= End; Column += 16) {
        const __m256i NextU = _mm256_add_epi32(U, StepU);
        const __m256i NextV = _mm256_add_epi32(V, StepV);
        const __m256i Low = _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4);
        const __m256i High = _mm256_i32gather_epi32(Centre, GatherOffsets(NextU, NextV, Stride), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Column), Low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Column + 8), High);
        U = _mm256_add_epi32(NextU, StepU);
        V = _mm256_add_epi32(NextV, StepV);
    }
    if (Column + 8 <= End) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Column),
                            _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4));
        Column += 8;
    }
    if (Column < End) {
        const int Last = End - 8;
        U = _mm256_add_epi32(_mm256_set1_epi32(Terms.U + Last * C), LaneU);
        V = _mm256_add_epi32(_mm256_set1_epi32(Terms.V + Last * S), LaneV);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Last),
                            _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4));
    }
}

bool ProcessorHasGathers() {
    static const bool Has = __builtin_cpu_supports("avx2");
    return Has;
}
#else
bool ProcessorHasGathers() {
    return false;
}
#endif

// Every pixel offset within the picture fits the 32-bit offsets of a gather.
bool OffsetsFitGathers(const TTurn& Turn) {
    const std::int64_t Rows = std::max(Turn.Geometry.cy, Turn.Geometry.H - Turn.Geometry.cy);
    const std::int64_t Reach =
        Rows * std::abs(static_cast<std::int64_t>(Turn.Picture.Stride)) + Turn.Geometry.W;
    return Reach < INT32_MAX &&
           std::abs(static_cast<std::int64_t>(Turn.Picture.Stride)) < INT32_MAX;
}

// Columns [From, To) of one row: background, the sampled span, background.
using TRowPart = void (*)(const TTurn& Turn, int Row, TSpan Span, int From, int To);

void RenderRowPartPortable(const TTurn& Turn, int Row, TSpan Span, int From, int To) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    const int First = std::clamp(Span.First, From, To);
    const int End = std::clamp(Span.End, First, To);
    std::fill(Out + From, Out + First, Turn.Background);
    if (First < End) {
        SampleRunPortable(Turn, RowTerms(Turn, Row), First, End, Out);
    }
    std::fill(Out + End, Out + To, Turn.Background);
}

#ifdef ROTIMG_VECTOR_GATHERS
// The background beside a span, eight pixels a store; the last store ends at the span's edge.
__attribute__((target("avx2"))) void FillVector(std::uint32_t* Out, int First, int End,
                                                std::uint32_t Background) {
    if (End - First < 8) {
        std::fill(Out + First, Out + End, Background);
        return;
    }
    const __m256i Pixels = _mm256_set1_epi32(static_cast<std::int32_t>(Background));
    for (; First + 8 <= End; First += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + First), Pixels);
    }
    if (First < End) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + End - 8), Pixels);
    }
}

__attribute__((target("avx2"))) void RenderRowPartVector(const TTurn& Turn, int Row, TSpan Span,
                                                         int From, int To) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    const int First = std::clamp(Span.First, From, To);
    const int End = std::clamp(Span.End, First, To);
    FillVector(Out, From, First, Turn.Background);
    if (First < End) {
        SampleRunVector(Turn, RowTerms(Turn, Row), First, End, Out);
    }
    FillVector(Out, End, To, Turn.Background);
}
#endif

TRowPart ChooseRowPart(const TTurn& Turn, TSampling Sampling) {
#ifdef ROTIMG_VECTOR_GATHERS
    if (Sampling != TSampling::Portable && ProcessorHasGathers() && OffsetsFitGathers(Turn)) {
        return RenderRowPartVector;
    }
#else
    (void)Turn;
    (void)Sampling;
#endif
    return RenderRowPartPortable;
}

void RenderGeneralRows(const TTurn& Turn, TRowPart RowPart, int TileSide, int FirstRow,
                       int EndRow) {
    const int NW = Turn.Geometry.NW;
    TSpanWalk Spans(Turn, FirstRow);
    if (TileSide <= 0 || TileSide >= NW) {
        for (int Row = FirstRow; Row < EndRow; ++Row) {
            RowPart(Turn, Row, Spans.Next(), 0, NW);
        }
        return;
    }
    // A band of rows at a time, tile by tile across it: the spans of the band are found once.
    std::vector<TSpan> BandSpans(static_cast<std::size_t>(TileSide));
    for (int BandRow = FirstRow; BandRow < EndRow; BandRow += TileSide) {
        const int BandEnd = std::min(EndRow, BandRow + TileSide);
        for (int Row = BandRow; Row < BandEnd; ++Row) {
            BandSpans[static_cast<std::size_t>(Row - BandRow)] = Spans.Next();
        }
        for (int From = 0; From < NW; From += TileSide) {
            const int To = std::min(NW, From + TileSide);
            for (int Row = BandRow; Row < BandEnd; ++Row) {
                RowPart(Turn, Row, BandSpans[static_cast<std::size_t>(Row - BandRow)], From, To);
            }
        }
    }
}

// The picture range [First, End) of positions t in [0, Count) where 0 <= Sign * t + Offset <
// Limit, for a Sign of +1 or -1.
TSpan UnitRange(int Sign, std::int64_t Offset, int Limit, int Count) {
    std::int64_t First = 0;
    std::int64_t End = Count;
    ClipToRange(Offset, Sign, 0, Limit - 1, First, End);
    return First < End ? TSpan{static_cast<int>(First), static_cast<int>(End)} : TSpan{0, 0};
}

// A turn whose factors are exactly 0 and +-1 (the right angles, and angles so near them
// that the factors truncate there) maps whole rows and columns: u and v move by one picture
// pixel per result pixel, along one axis each, so the part of the result inside the picture
// is a rectangle, copied row by row or transposed.
struct TUnitTurn {
    int Cn; // C and S over 65536
    int Sn;
    TSpan Columns; // result columns and rows that sample the picture
    TSpan Rows;
    // u and v for result column 0 or row 0, along the axis each follows.
    std::int64_t UStart;
    std::int64_t VStart;
};

bool HasUnitFactors(const TTurnGeometry& G) {
    return (std::abs(G.C) == One && G.S == 0) || (G.C == 0 && std::abs(G.S) == One);
}

TUnitTurn UnitTurn(const TTurn& Turn) {
    const TTurnGeometry& G = Turn.Geometry;
    TUnitTurn Unit{};
    Unit.Cn = G.C / static_cast<std::int32_t>(One);
    Unit.Sn = G.S / static_cast<std::int32_t>(One);
    if (Unit.Cn != 0) {
        // u = Cn * x + cx along the columns, v = Cn * y + cy along the rows.
        Unit.UStart = static_cast<std::int64_t>(Unit.Cn) * Turn.FirstX + G.cx;
        Unit.VStart = static_cast<std::int64_t>(Unit.Cn) * Turn.FirstY + G.cy;
        Unit.Columns = UnitRange(Unit.Cn, Unit.UStart, G.W, G.NW);
        Unit.Rows = UnitRange(Unit.Cn, Unit.VStart, G.H, G.NH);
    } else {
        // u = -Sn * y + cx along the rows, v = Sn * x + cy along the columns.
        Unit.UStart = -static_cast<std::int64_t>(Unit.Sn) * Turn.FirstY + G.cx;
        Unit.VStart = static_cast<std::int64_t>(Unit.Sn) * Turn.FirstX + G.cy;
        Unit.Rows = UnitRange(-Unit.Sn, Unit.UStart, G.W, G.NH);
        Unit.Columns = UnitRange(Unit.Sn, Unit.VStart, G.H, G.NW);
    }
    if (Unit.Columns.First == Unit.Columns.End || Unit.Rows.First == Unit.Rows.End) {
        Unit.Columns = {0, 0};
        Unit.Rows = {0, 0};
    }
    return Unit;
}

const std::uint32_t* PicturePixel(const TTurn& Turn, std::int64_t u, std::int64_t v) {
    return Turn.Picture.Bottom + v * Turn.Picture.Stride + u;
}

void FillRowOutsideColumns(const TTurn& Turn, int Row, TSpan Columns) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    std::fill(Out, Out + Columns.First, Turn.Background);
    std::fill(Out + Columns.End, Out + Turn.Geometry.NW, Turn.Background);
}

// Out[0..Count) = In[0], In[-1], ... In[1 - Count]: a picture row read backwards.
using TReverse = void (*)(const std::uint32_t* In, std::uint32_t* Out, int Count);

void ReversePortable(const std::uint32_t* In, std::uint32_t* Out, int Count) {
    for (int Index = 0; Index < Count; ++Index) {
        Out[Index] = In[-Index];
    }
}

#ifdef ROTIMG_VECTOR_GATHERS
// Eight pixels a step, turned round in a register; the last step ends at the row's end.
__attribute__((target("avx2"))) void ReverseVector(const std::uint32_t* In, std::uint32_t* Out,
                                                   int Count) {
    if (Count < 8) {
        ReversePortable(In, Out, Count);
        return;
    }
    const __m256i Backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const auto Step = [&](int Index) __attribute__((target("avx2"))) {
        const __m256i Pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In - Index - 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Index),
                            _mm256_permutevar8x32_epi32(Pixels, Backwards));
    };
    int Index = 0;
    for (; Index + 8 <= Count; Index += 8) {
        Step(Index);
    }
    if (Index < Count) {
        Step(Count - 8);
    }
}
#endif

TReverse ChooseReverse(TSampling Sampling) {
#ifdef ROTIMG_VECTOR_GATHERS
    if (Sampling != TSampling::Portable && ProcessorHasGathers()) {
        return ReverseVector;
    }
#else
    (void)Sampling;
#endif
    return ReversePortable;
}

// Upright and half-turned: each result row is one picture row, forward or reversed.
void CopyRows(const TTurn& Turn, const TUnitTurn& Unit, TReverse Reverse, int Row) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    const int First = Unit.Columns.First;
    const int Count = Unit.Columns.End - First;
    const std::int64_t v = Unit.VStart + static_cast<std::int64_t>(Unit.Cn) * Row;
    const std::int64_t u = Unit.UStart + static_cast<std::int64_t>(Unit.Cn) * First;
    const std::uint32_t* In = PicturePixel(Turn, u, v);
    if (Unit.Cn > 0) {
        std::memcpy(Out + First, In, static_cast<std::size_t>(Count) * sizeof(std::uint32_t));
    } else {
        Reverse(In, Out + First, Count);
    }
}

// Quarter turns: result row r is picture column u(r) and result column c is picture row
// v(c). Result columns [First, End) of Count rows from Row at a time; rows next to each other
// read picture pixels next to each other.
template <int Count>
void TransposeBlockPortable(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End) {
    std::uint32_t* Out[Count];
    for (int Index = 0; Index < Count; ++Index) {
        Out[Index] = ResultRow(Turn, Row + Index);
    }
    const std::int64_t u = Unit.UStart - static_cast<std::int64_t>(Unit.Sn) * Row;
    const std::ptrdiff_t Step = -Unit.Sn;
    for (int Column = First; Column < End; ++Column) {
        const std::int64_t v = Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column;
        const std::uint32_t* In = PicturePixel(Turn, u, v);
        for (int Index = 0; Index < Count; ++Index) {
            Out[Index][Column] = In[Index * Step];
        }
    }
}

using TTransposeBlock = void (*)(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First,
                                 int End);

#ifdef ROTIMG_VECTOR_GATHERS
// Eight picture rows of eight pixels in, eight result rows of eight pixels out, in registers.
// Columns short of a whole block are transposed again from eight columns before their end
// (or from the first inside column) rather than pixel by pixel: those pixels of the card get
// the same values twice, within this block's own rows.
__attribute__((target("avx2"))) void TransposeBlockVector(const TTurn& Turn, const TUnitTurn& Unit,
                                                          int Row, int First, int End) {
    if (Unit.Columns.End - Unit.Columns.First < 8) {
        TransposeBlockPortable<8>(Turn, Unit, Row, First, End);
        return;
    }
    if (End - First < 8) {
        First = std::max(Unit.Columns.First, End - 8);
        End = First + 8;
    }
    std::uint32_t* Out[8];
    for (int Index = 0; Index < 8; ++Index) {
        Out[Index] = ResultRow(Turn, Row + Index);
    }
    const std::int64_t u = Unit.UStart - static_cast<std::int64_t>(Unit.Sn) * Row;
    // Result rows that walk the picture column backwards read eight pixels ending at u.
    const bool Backwards = Unit.Sn > 0;
    const std::int64_t Lowest = Backwards ? u - 7 : u;
    // Neighbouring result columns read neighbouring picture rows.
    const std::ptrdiff_t Step = Unit.Sn * Turn.Picture.Stride;
    const auto Transpose = [&](int Column) __attribute__((target("avx2"))) {
        const std::uint32_t* In =
            PicturePixel(Turn, Lowest, Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column);
        const auto Half = [](const std::uint32_t* Pixels) __attribute__((target("avx2"))) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels));
        };
        // Lane halves of four picture rows and of the four after them, so that the
        // transpose stays within the halves.
        __m256i Lines[8];
        for (int Index = 0; Index < 4; ++Index) {
            const std::uint32_t* Near = In + Index * Step;
            const std::uint32_t* Far = In + (Index + 4) * Step;
            Lines[Index] =
                _mm256_inserti128_si256(_mm256_castsi128_si256(Half(Near)), Half(Far), 1);
            Lines[Index + 4] =
                _mm256_inserti128_si256(_mm256_castsi128_si256(Half(Near + 4)), Half(Far + 4), 1);
        }
        __m256i Rows[8];
        for (int Quarter = 0; Quarter < 8; Quarter += 4) {
            const __m256i A0 = _mm256_unpacklo_epi32(Lines[Quarter], Lines[Quarter + 1]);
            const __m256i A1 = _mm256_unpackhi_epi32(Lines[Quarter], Lines[Quarter + 1]);
            const __m256i A2 = _mm256_unpacklo_epi32(Lines[Quarter + 2], Lines[Quarter + 3]);
            const __m256i A3 = _mm256_unpackhi_epi32(Lines[Quarter + 2], Lines[Quarter + 3]);
            Rows[Quarter] = _mm256_unpacklo_epi64(A0, A2);
            Rows[Quarter + 1] = _mm256_unpackhi_epi64(A0, A2);
            Rows[Quarter + 2] = _mm256_unpacklo_epi64(A1, A3);
            Rows[Quarter + 3] = _mm256_unpackhi_epi64(A1, A3);
        }
        // Rows[i] holds picture column Lowest + i down the eight picture rows.
        for (int Index = 0; Index < 8; ++Index) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out[Index] + Column),
                                Rows[Backwards ? 7 - Index : Index]);
        }
    };
    int Column = First;
    for (; Column + 8 <= End; Column += 8) {
        Transpose(Column);
    }
    if (Column < End) {
        Transpose(End - 8);
    }
}

// Whether this processor has the 16-lane vectors of the whole-line blocks.
bool ProcessorHasWideVectors() {
    static const bool Has = __builtin_cpu_supports("avx512f");
    return Has;
}

// The masked forms with every lane set: the plain ones make g++ 12 warn about the undefined
// vector they start from.
__attribute__((target("avx512f"))) inline __m512i Low32(__m512i A, __m512i B) {
    return _mm512_mask_unpacklo_epi32(A, 0xFFFF, A, B);
}
__attribute__((target("avx512f"))) inline __m512i High32(__m512i A, __m512i B) {
    return _mm512_mask_unpackhi_epi32(A, 0xFFFF, A, B);
}
__attribute__((target("avx512f"))) inline __m512i Low64(__m512i A, __m512i B) {
    return _mm512_mask_unpacklo_epi64(A, 0xFF, A, B);
}
__attribute__((target("avx512f"))) inline __m512i High64(__m512i A, __m512i B) {
    return _mm512_mask_unpackhi_epi64(A, 0xFF, A, B);
}
// 128-bit quarters 0 and 2 of A, then of B (Even), or quarters 1 and 3 (Odd).
__attribute__((target("avx512f"))) inline __m512i Even(__m512i A, __m512i B) {
    return _mm512_mask_shuffle_i32x4(A, 0xFFFF, A, B, 0x88);
}
__attribute__((target("avx512f"))) inline __m512i Odd(__m512i A, __m512i B) {
    return _mm512_mask_shuffle_i32x4(A, 0xFFFF, A, B, 0xDD);
}

// Sixteen picture rows of sixteen pixels in, sixteen result rows of sixteen pixels out: one
// cache line of each, when the block sits on line boundaries. In, Out and their steps are in
// pixels; result row Index takes picture column Index, or 15 - Index when Reversed.
__attribute__((target("avx512f"))) void
TransposeLineBlock(const std::uint32_t* In, std::ptrdiff_t InStep, std::uint32_t* Out,
                   std::ptrdiff_t OutStep, bool Reversed, bool Streaming) {
    __m512i X[16];
    __m512i Y[16];
    for (int Index = 0; Index < 16; ++Index) {
        X[Index] = _mm512_loadu_si512(In + Index * InStep);
    }
    for (int Index = 0; Index < 16; Index += 2) {
        Y[Index] = Low32(X[Index], X[Index + 1]);
        Y[Index + 1] = High32(X[Index], X[Index + 1]);
    }
    for (int Index = 0; Index < 16; Index += 4) {
        X[Index] = Low64(Y[Index], Y[Index + 2]);
        X[Index + 1] = High64(Y[Index], Y[Index + 2]);
        X[Index + 2] = Low64(Y[Index + 1], Y[Index + 3]);
        X[Index + 3] = High64(Y[Index + 1], Y[Index + 3]);
    }
    // X[q + 4k] now holds, in its 128-bit lane l, picture column 4l + q of rows 4k..4k+3.
    for (int Index = 0; Index < 4; ++Index) {
        Y[Index] = Even(X[Index], X[Index + 4]);
        Y[Index + 4] = Odd(X[Index], X[Index + 4]);
        Y[Index + 8] = Even(X[Index + 8], X[Index + 12]);
        Y[Index + 12] = Odd(X[Index + 8], X[Index + 12]);
    }
    for (int Index = 0; Index < 4; ++Index) {
        X[Index] = Even(Y[Index], Y[Index + 8]);
        X[Index + 8] = Odd(Y[Index], Y[Index + 8]);
        X[Index + 4] = Even(Y[Index + 4], Y[Index + 12]);
        X[Index + 12] = Odd(Y[Index + 4], Y[Index + 12]);
    }
    // X[i] holds picture column i down the sixteen picture rows.
    for (int Index = 0; Index < 16; ++Index) {
        std::uint32_t* Line = Out + (Reversed ? 15 - Index : Index) * OutStep;
        if (Streaming) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(Line), X[Index]);
        } else {
            _mm512_storeu_si512(Line, X[Index]);
        }
    }
}

int Modulo16(std::int64_t Value) {
    return static_cast<int>(((Value % 16) + 16) % 16);
}

// The part of a quarter turn's inside rectangle whose blocks of 16 x 16 read whole lines of
// the picture and write whole lines of the result. A power-of-two row stride puts the rows
// of a block in one cache set; a block that reads and writes each of its lines once, and
// whole, never comes back to a line the set has since dropped.
struct TLineBlocks {
    TSpan Rows;
    TSpan Columns;
};

TLineBlocks LineBlocksOf(const TTurn& Turn, const TUnitTurn& Unit, TSpan Inside) {
    const TSpan Columns = Unit.Columns;
    // Result row r reads picture column u(r) = UStart - Sn * r; a block of rows starts where
    // its lowest picture column starts a line.
    const std::int64_t AnyRow = Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Columns.First;
    const std::int64_t PictureOffset = LineOffset(PicturePixel(Turn, 0, AnyRow)) + Unit.UStart;
    const std::int64_t RowStart = Unit.Sn > 0 ? PictureOffset - 15 : -PictureOffset;
    const int FirstRow = Inside.First + Modulo16(RowStart - Inside.First);
    const int EndRow = FirstRow + std::max(0, (Inside.End - FirstRow) / 16 * 16);
    const int ResultOffset = LineOffset(ResultRow(Turn, Inside.First));
    const int FirstColumn = Columns.First + Modulo16(-(ResultOffset + Columns.First));
    const int EndColumn = FirstColumn + std::max(0, (Columns.End - FirstColumn) / 16 * 16);
    return {{FirstRow, std::max(FirstRow, EndRow)},
            {FirstColumn, std::max(FirstColumn, EndColumn)}};
}

// The whole-line blocks, a square tile at a time. Streaming stores bypass the cache, for
// results far larger than it; they need every result row on a line boundary.
void TransposeLineBlocks(const TTurn& Turn, const TUnitTurn& Unit, int TileSide,
                         const TLineBlocks& Blocks, bool Streaming) {
    const bool Reversed = Unit.Sn > 0;
    const std::ptrdiff_t InStep = Unit.Sn * Turn.Picture.Stride;
    const std::ptrdiff_t OutStep = Turn.Result.Stride;
    Streaming = Streaming && OutStep % 16 == 0;
    const int Tile = TileSide > 0 ? (TileSide + 15) / 16 * 16
                                  : std::max(Blocks.Rows.End - Blocks.Rows.First,
                                             Blocks.Columns.End - Blocks.Columns.First);
    for (int RowTile = Blocks.Rows.First; RowTile < Blocks.Rows.End; RowTile += Tile) {
        const int RowTileEnd = std::min(Blocks.Rows.End, RowTile + Tile);
        for (int ColumnTile = Blocks.Columns.First; ColumnTile < Blocks.Columns.End;
             ColumnTile += Tile) {
            const int ColumnTileEnd = std::min(Blocks.Columns.End, ColumnTile + Tile);
            for (int Column = ColumnTile; Column < ColumnTileEnd; Column += 16) {
                const std::int64_t v = Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column;
                for (int Row = RowTile; Row < RowTileEnd; Row += 16) {
                    const std::int64_t Lowest = Unit.UStart - static_cast<std::int64_t>(Unit.Sn) *
                                                                  (Reversed ? Row + 15 : Row);
                    TransposeLineBlock(PicturePixel(Turn, Lowest, v), InStep,
                                       ResultRow(Turn, Row) + Column, OutStep, Reversed, Streaming);
                }
            }
        }
    }
    if (Streaming) {
        // Streamed lines are written out before the band counts as done.
        _mm_sfence();
    }
}
#endif

TTransposeBlock ChooseTransposeBlock(TSampling Sampling) {
#ifdef ROTIMG_VECTOR_GATHERS
    if (Sampling != TSampling::Portable && ProcessorHasGathers()) {
        return TransposeBlockVector;
    }
#else
    (void)Sampling;
#endif
    return TransposeBlockPortable<8>;
}

// Rows [Rows.First, Rows.End) of the inside rows Inside, over result columns Columns, eight rows
// at a time. Rows short of a whole block are done again from eight rows before the end.
void TransposeEightRows(const TTurn& Turn, const TUnitTurn& Unit, TTransposeBlock Block,
                        int TileSide, TSpan Inside, TSpan Rows, TSpan Columns) {
    if (Rows.First >= Rows.End || Columns.First >= Columns.End) {
        return;
    }
    // Columns a tile at a time, so the picture rows they read stay in cache across blocks.
    const int Tile = TileSide > 0 ? TileSide : Columns.End - Columns.First;
    for (int From = Columns.First; From < Columns.End; From += Tile) {
        const int To = std::min(Columns.End, From + Tile);
        for (int Row = Rows.First;; Row += 8) {
            Row = std::min(Row, Inside.End - 8);
            Block(Turn, Unit, Row, From, To);
            if (Row + 8 >= Rows.End) {
                break;
            }
        }
    }
}

void RenderUnitRows(const TTurn& Turn, const TUnitTurn& Unit, TSampling Sampling, bool LineBlocks,
                    bool Streaming, int TileSide, int FirstRow, int EndRow) {
    const int NW = Turn.Geometry.NW;
    const int InsideFirst = std::clamp(Unit.Rows.First, FirstRow, EndRow);
    const int InsideEnd = std::clamp(Unit.Rows.End, InsideFirst, EndRow);
    for (int Row = FirstRow; Row < InsideFirst; ++Row) {
        std::fill_n(ResultRow(Turn, Row), NW, Turn.Background);
    }
    for (int Row = InsideEnd; Row < EndRow; ++Row) {
        std::fill_n(ResultRow(Turn, Row), NW, Turn.Background);
    }
    for (int Row = InsideFirst; Row < InsideEnd; ++Row) {
        FillRowOutsideColumns(Turn, Row, Unit.Columns);
    }
    if (Unit.Cn != 0) {
        const TReverse Reverse = ChooseReverse(Sampling);
        for (int Row = InsideFirst; Row < InsideEnd; ++Row) {
            CopyRows(Turn, Unit, Reverse, Row);
        }
        return;
    }
    const TTransposeBlock Block = ChooseTransposeBlock(Sampling);
    const TSpan Columns = Unit.Columns;
    if (InsideEnd - InsideFirst < 8) {
        for (int Row = InsideFirst; Row < InsideEnd; ++Row) {
            TransposeBlockPortable<1>(Turn, Unit, Row, Columns.First, Columns.End);
        }
        return;
    }
#ifdef ROTIMG_VECTOR_GATHERS
    if (LineBlocks && Sampling != TSampling::Portable && ProcessorHasWideVectors()) {
        const TLineBlocks Blocks = LineBlocksOf(Turn, Unit, {InsideFirst, InsideEnd});
        if (Blocks.Rows.First < Blocks.Rows.End && Blocks.Columns.First < Blocks.Columns.End) {
            // The rows and columns off the line boundaries go by blocks of eight.
            TransposeEightRows(Turn, Unit, Block, TileSide, {InsideFirst, InsideEnd},
                               {InsideFirst, Blocks.Rows.First}, Columns);
            TransposeEightRows(Turn, Unit, Block, TileSide, {InsideFirst, InsideEnd},
                               {Blocks.Rows.End, InsideEnd}, Columns);
            TransposeEightRows(Turn, Unit, Block, TileSide, {InsideFirst, InsideEnd}, Blocks.Rows,
                               {Columns.First, Blocks.Columns.First});
            TransposeEightRows(Turn, Unit, Block, TileSide, {InsideFirst, InsideEnd}, Blocks.Rows,
                               {Blocks.Columns.End, Columns.End});
            TransposeLineBlocks(Turn, Unit, TileSide, Blocks, Streaming);
            return;
        }
    }
#else
    (void)LineBlocks;
    (void)Streaming;
#endif
    TransposeEightRows(Turn, Unit, Block, TileSide, {InsideFirst, InsideEnd},
                       {InsideFirst, InsideEnd}, Columns);
}

// Pictures beyond this many bytes no longer sit in a core's own cache: their turns go by tiles.
// Tiles of 1024 measured up to 1.4 times faster than 512 at 30 degrees on pictures of 1000 and
// 4000 pixels a side on a processor with slow gathers, and no slower elsewhere.
constexpr std::int64_t PictureBytesInCache = 512 * 1024;
constexpr int AutomaticTileSide = 1024;
// Quarter turns this large or larger write around the cache: the result would not stay in it
// for the painter anyway, and fetching each line before overwriting it costs a third of the
// memory traffic.
constexpr std::int64_t ResultBytesBeyondCache = std::int64_t{32} << 20;
// Turned bitmaps of a few million pixels render about as fast on one core as the memory
// feeds them; beyond that each further million pixels pays for a thread of its own.
constexpr std::int64_t PixelsOnOneThread = std::int64_t{1} << 22;
constexpr std::int64_t PixelsPerThread = std::int64_t{1} << 20;
constexpr int RowsPerThreadAtLeast = 16;

std::int64_t PictureBytes(const TTurn& Turn) {
    return static_cast<std::int64_t>(Turn.Geometry.W) * Turn.Geometry.H *
           static_cast<std::int64_t>(sizeof(std::uint32_t));
}

int ChosenTileSide(const TTurn& Turn, int TileSide) {
    if (TileSide != 0) {
        return TileSide;
    }
    return PictureBytes(Turn) > PictureBytesInCache ? AutomaticTileSide : -1;
}

int ChosenThreads(const TTurn& Turn, int Threads) {
    const int NH = Turn.Geometry.NH;
    if (Threads > 0) {
        return std::min(Threads, NH);
    }
    const std::int64_t Pixels = static_cast<std::int64_t>(Turn.Geometry.NW) * NH;
    if (Pixels <= PixelsOnOneThread) {
        return 1;
    }
    const int Cores = AllowedThreads();
    const int Worthwhile = static_cast<int>(
        std::min<std::int64_t>((Pixels + PixelsPerThread - 1) / PixelsPerThread, Cores));
    return std::clamp(std::min(NH / RowsPerThreadAtLeast, Worthwhile), 1, Cores);
}

void RenderTurn(const TTurn& Turn, const TRenderPaths& Paths) {
    const int TileSide = ChosenTileSide(Turn, Paths.TileSide);
    const int Threads = ChosenThreads(Turn, Paths.Threads);
    const bool Unit = Paths.RightAngleCopies && HasUnitFactors(Turn.Geometry);
    const TUnitTurn UnitMapping = Unit ? UnitTurn(Turn) : TUnitTurn{};
    const TRowPart RowPart = ChooseRowPart(Turn, Paths.Sampling);
    const bool LineBlocks =
        Paths.LineBlocks != 0 ? Paths.LineBlocks > 0 : PictureBytes(Turn) > PictureBytesInCache;
    const bool Streaming = Paths.StreamingStores != 0
                               ? Paths.StreamingStores > 0
                               : static_cast<std::int64_t>(Turn.Geometry.NW) * Turn.Geometry.NH *
                                         static_cast<std::int64_t>(sizeof(std::uint32_t)) >=
                                     ResultBytesBeyondCache;
    const auto RenderBand = [&](int FirstRow, int EndRow) {
        if (Unit) {
            RenderUnitRows(Turn, UnitMapping, Paths.Sampling, LineBlocks, Streaming, TileSide,
                           FirstRow, EndRow);
        } else {
            RenderGeneralRows(Turn, RowPart, TileSide, FirstRow, EndRow);
        }
    };
    const int NH = Turn.Geometry.NH;
    if (Threads <= 1) {
        RenderBand(0, NH);
        return;
    }
    // Bands of whole rows, one a thread; this thread renders the last. A thread the system
    // will not start leaves its band to this thread, so the whole bitmap is always written.
    std::vector<std::thread> Workers;
    Workers.reserve(static_cast<std::size_t>(Threads - 1));
    std::vector<std::pair<int, int>> Leftover;
    for (int Band = 0; Band < Threads; ++Band) {
        const int FirstRow = static_cast<int>(static_cast<std::int64_t>(NH) * Band / Threads);
        const int EndRow = static_cast<int>(static_cast<std::int64_t>(NH) * (Band + 1) / Threads);
        if (Band + 1 == Threads) {
            Leftover.emplace_back(FirstRow, EndRow);
            break;
        }
        try {
            Workers.emplace_back(RenderBand, FirstRow, EndRow);
        } catch (const std::system_error&) {
            Leftover.emplace_back(FirstRow, EndRow);
        }
    }
    for (const auto& [FirstRow, EndRow] : Leftover) {
        RenderBand(FirstRow, EndRow);
    }
    for (std::thread& Worker : Workers) {
        Worker.join();
    }
}

// The checks every strided form makes before it writes a pixel.
enum class TTurnCheck { Refused, NothingToDraw, Ready };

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

} // namespace

bool VectorSamplingAvailable() {
    return ProcessorHasGathers();
}

bool RotatePixels(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                  TRasterView Result, const TRenderPaths& Paths) {
    const TTurnGeometry Geometry = TurnGeometry(Picture.Width, Picture.Height, Angle);
    switch (CheckTurn(Geometry, Picture, Result)) {
    case TTurnCheck::Refused:
        return false;
    case TTurnCheck::NothingToDraw:
        return true;
    case TTurnCheck::Ready:
        break;
    }
    TTurn Turn{Geometry,
               Picture,
               Result,
               Background,
               -(Geometry.NW - 1 - Geometry.hx),
               -(Geometry.NH - 1 - Geometry.hy),
               Picture.Bottom + Geometry.cy * Picture.Stride + Geometry.cx};
    RenderTurn(Turn, Paths);
    return true;
}

bool RotatePixels(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                  TRasterView Result) {
    return RotatePixels(Picture, Angle, Background, Result, TRenderPaths{});
}

bool RotatePixelsReference(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                           TRasterView Result) {
    const TTurnGeometry G = TurnGeometry(Picture.Width, Picture.Height, Angle);
    switch (CheckTurn(G, Picture, Result)) {
    case TTurnCheck::Refused:
        return false;
    case TTurnCheck::NothingToDraw:
        return true;
    case TTurnCheck::Ready:
        break;
    }
    for (int r = 0; r < G.NH; ++r) {
        std::uint32_t* Out = Result.Bottom + r * Result.Stride;
        for (int c = 0; c < G.NW; ++c) {
            const std::int32_t x = c - (G.NW - 1 - G.hx);
            const std::int32_t y = r - (G.NH - 1 - G.hy);
            const std::int32_t u = ((x * G.C - y * G.S) >> 16) + G.cx;
            const std::int32_t v = ((x * G.S + y * G.C) >> 16) + G.cy;
            Out[c] = 0 <= u && u < G.W && 0 <= v && v < G.H ? Picture.Bottom[v * Picture.Stride + u]
                                                            : Background;
        }
    }
    return true;
}

void RotatePixels(const std::uint32_t* Picture, int W, int H, long double Angle,
                  std::uint32_t Background, std::uint32_t* Result) {
    const TRasterSize Size = RotatedSize(W, H, Angle);
    RotatePixels(TConstRasterView{Picture, W, W, H}, Angle, Background,
                 TRasterView{Result, Size.Width, Size.Width, Size.Height});
}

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
