// SPDX-License-Identifier: MIT
#include "rastercore/RotatePixels.h"
#include "rastercore/Threads.h"
#include "rastercore/Workers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "rastercore/Kernels.h"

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

const TKernels& ProcessorKernels() {
    static const TKernels* const Chosen = [] {
#if defined(__x86_64__) || defined(__i386__)
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2")) {
            return &Avx512Kernels;
        }
        if (__builtin_cpu_supports("avx2")) {
            return &Avx2Kernels;
        }
#endif
        return &PortableKernels;
    }();
    return *Chosen;
}

} // namespace Internal

namespace {

using namespace Internal;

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

// Every pixel offset within the picture fits the 32-bit offsets of a gather.
bool OffsetsFitGathers(const TTurn& Turn) {
    const std::int64_t Rows = std::max(Turn.Geometry.cy, Turn.Geometry.H - Turn.Geometry.cy);
    const std::int64_t Reach =
        Rows * std::abs(static_cast<std::int64_t>(Turn.Picture.Stride)) + Turn.Geometry.W;
    return Reach < INT32_MAX &&
           std::abs(static_cast<std::int64_t>(Turn.Picture.Stride)) < INT32_MAX;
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
    std::vector<TSpan> BandSpans(static_cast<std::size_t>(std::min(TileSide, EndRow - FirstRow)));
    for (int BandRow = FirstRow, BandEnd = 0; BandRow < EndRow; BandRow = BandEnd) {
        BandEnd = BandRow + std::min(TileSide, EndRow - BandRow);
        for (int Row = BandRow; Row < BandEnd; ++Row) {
            BandSpans[static_cast<std::size_t>(Row - BandRow)] = Spans.Next();
        }
        for (int From = 0, To = 0; From < NW; From = To) {
            To = From + std::min(TileSide, NW - From);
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

void FillRowOutsideColumns(const TTurn& Turn, int Row, TSpan Columns) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    std::fill(Out, Out + Columns.First, Turn.Background);
    std::fill(Out + Columns.End, Out + Turn.Geometry.NW, Turn.Background);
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

int Modulo16(std::int64_t Value) {
    return static_cast<int>(((Value % 16) + 16) % 16);
}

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

// Rows [Rows.First, Rows.End) of the inside rows Inside, over result columns Columns, eight rows
// at a time. Rows short of a whole block are done again from eight rows before the end.
void TransposeEightRows(const TTurn& Turn, const TUnitTurn& Unit, TTransposeBlock Block,
                        int TileSide, TSpan Inside, TSpan Rows, TSpan Columns) {
    if (Rows.First >= Rows.End || Columns.First >= Columns.End) {
        return;
    }
    // Columns a tile at a time, so the picture rows they read stay in cache across blocks.
    const int Tile = TileSide > 0 ? TileSide : Columns.End - Columns.First;
    for (int From = Columns.First, To = 0; From < Columns.End; From = To) {
        To = From + std::min(Tile, Columns.End - From);
        for (int Row = Rows.First;; Row += 8) {
            Row = std::min(Row, Inside.End - 8);
            Block(Turn, Unit, Row, From, To);
            if (Row + 8 >= Rows.End) {
                break;
            }
        }
    }
}

void RenderUnitRows(const TTurn& Turn, const TUnitTurn& Unit, const TKernels& Kernels,
                    bool LineBlocks, bool Streaming, bool Staged, int TileSide, int FirstRow,
                    int EndRow) {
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
        for (int Row = InsideFirst; Row < InsideEnd; ++Row) {
            CopyRows(Turn, Unit, Kernels.Reverse, Row);
        }
        return;
    }
    const TTransposeBlock Block = Kernels.TransposeBlock;
    const TSpan Columns = Unit.Columns;
    if (InsideEnd - InsideFirst < 8) {
        for (int Row = InsideFirst; Row < InsideEnd; ++Row) {
            TransposeRowPortable(Turn, Unit, Row, Columns.First, Columns.End);
        }
        return;
    }
    if (LineBlocks && Kernels.TransposeLineBlocks != nullptr) {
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
            Kernels.TransposeLineBlocks(Turn, Unit, TileSide, Blocks, Streaming, Staged);
            return;
        }
    }
    TransposeEightRows(Turn, Unit, Block, TileSide, {InsideFirst, InsideEnd},
                       {InsideFirst, InsideEnd}, Columns);
}

// Pictures beyond this many bytes no longer sit in a core's own cache: their turns go by tiles.
// Tiles of 1024 measured up to 1.4 times faster than 512 at 30 degrees on pictures of 1000 and
// 4000 pixels a side on a processor with slow gathers, and no slower elsewhere.
constexpr std::int64_t PictureBytesInCache = 512 * 1024;
constexpr int AutomaticTileSide = 1024;
// Results whose rows share the cache's sets stream from this size on; below it they stay in the
// cache. One thread turned a 2048-pixel square streamed about 3 times as fast as staged into the
// cache, and a 1024-pixel one staged into the cache about 1.3 to 2 times as fast as streamed
// (AMD EPYC, family 26).
constexpr std::int64_t ResultBytesBeyondSharedSets = std::int64_t{8} << 20;
constexpr int BandsPerThread = 3;
constexpr int RowsPerBand = 64;

int RoundedUp(std::int64_t Value, int Multiple) {
    return static_cast<int>((Value + Multiple - 1) / Multiple * Multiple);
}

// A tile wider than the turned bitmap is the bitmap, so no caller's side can carry a tile's
// edge beyond the picture's range.
int ChosenTileSide(const TTurn& Turn, int TileSide) {
    if (TileSide > 0) {
        return std::min(TileSide, std::max(Turn.Geometry.NW, Turn.Geometry.NH));
    }
    if (TileSide < 0) {
        return -1;
    }
    return PictureBytes(Turn) > PictureBytesInCache ? AutomaticTileSide : -1;
}

bool RowsShareCacheSets(std::ptrdiff_t Stride);

TTurnCosts KindOf(const TTurn& Turn, const TRenderPaths& Paths) {
    const bool SharedSets =
        RowsShareCacheSets(Turn.Picture.Stride) || RowsShareCacheSets(Turn.Result.Stride);
    if (!Paths.RightAngleCopies || !HasUnitFactors(Turn.Geometry)) {
        return {TTurnKind::General, SharedSets};
    }
    return {Turn.Geometry.C == 0 ? TTurnKind::Transposes : TTurnKind::RowCopies, SharedSets};
}

std::int64_t TurnedPixels(const TTurn& Turn) {
    return static_cast<std::int64_t>(Turn.Geometry.NW) * Turn.Geometry.NH;
}

// The thread count follows the measured costs of the turns before (see ThreadsForTurn).
int ChosenThreads(const TTurn& Turn, const TRenderPaths& Paths) {
    return ThreadsForTurn(KindOf(Turn, Paths), TurnedPixels(Turn), Paths.Threads,
                          static_cast<int>(CeilDivide(Turn.Geometry.NH, RowsPerBand)));
}

// Whether two of sixteen rows in a row start in the same line of a 4 KiB stretch of memory:
// the same set of a core's first-level cache, which holds few lines of each set. Stores down
// a column of such rows evict each other's lines before they are whole.
bool RowsShareCacheSets(std::ptrdiff_t Stride) {
    constexpr std::uint64_t SetSpan = 4096;
    constexpr std::uint64_t Line = 64;
    const std::uint64_t Bytes =
        static_cast<std::uint64_t>(Stride < 0 ? -Stride : Stride) * sizeof(std::uint32_t);
    bool Taken[SetSpan / Line] = {};
    for (std::uint64_t Row = 0; Row < 16; ++Row) {
        bool& Set = Taken[Row * Bytes % SetSpan / Line];
        if (Set) {
            return true;
        }
        Set = true;
    }
    return false;
}

const TKernels& KernelsFor(TChoice Vectors) {
    return Vectors == TChoice::Never ? PortableKernels : ProcessorKernels();
}

bool Chosen(TChoice Choice, bool Automatic) {
    return Choice == TChoice::Automatic ? Automatic : Choice == TChoice::Always;
}

// Answers the threads the turn ran on.
int RenderTurn(const TTurn& Turn, const TRenderPaths& Paths) {
    const int TileSide = ChosenTileSide(Turn, Paths.TileSide);
    const int Threads = ChosenThreads(Turn, Paths);
    const bool Unit = Paths.RightAngleCopies && HasUnitFactors(Turn.Geometry);
    const TUnitTurn UnitMapping = Unit ? UnitTurn(Turn) : TUnitTurn{};
    const TKernels& Kernels = KernelsFor(Paths.Vectors);
    const TRowPart RowPart = OffsetsFitGathers(Turn) ? Kernels.RowPart : PortableKernels.RowPart;
    const bool LineBlocks = Chosen(Paths.LineBlocks, PictureBytes(Turn) > PictureBytesInCache);
    // Rows that share the cache's sets (power-of-two widths) make a result of a few million
    // pixels already too large to keep: its lines are evicted long before the painter comes.
    const std::int64_t ResultBytes = static_cast<std::int64_t>(Turn.Geometry.NW) *
                                     Turn.Geometry.NH *
                                     static_cast<std::int64_t>(sizeof(std::uint32_t));
    const bool SharedSets = RowsShareCacheSets(Turn.Result.Stride);
    // A quarter turn as large as the last-level cache or larger writes around the cache: the result
    // would not stay in it for the painter anyway, and fetching each line before overwriting it
    // costs a third of the memory traffic.
    const bool Streaming =
        Chosen(Paths.StreamingStores,
               ResultBytes >= (SharedSets ? ResultBytesBeyondSharedSets : LastCacheBytes));
    // One thread streaming such a result is bound by the lines it can wait on at once, which
    // two staging buffers in turn double; many threads streaming are bound by the memory, and
    // straight stores cost it less. A 4096-pixel square on fifteen threads turned in 1210-1370 us
    // straight, 1310-1550 us staged.
    const bool Staged = Chosen(Paths.StagedRows, SharedSets && (!Streaming || Threads <= 1));
    const auto RenderBand = [&](int FirstRow, int EndRow) {
        if (Unit) {
            RenderUnitRows(Turn, UnitMapping, Kernels, LineBlocks, Streaming, Staged, TileSide,
                           FirstRow, EndRow);
        } else {
            RenderGeneralRows(Turn, RowPart, TileSide, FirstRow, EndRow);
        }
    };
    const int NH = Turn.Geometry.NH;
    if (Threads <= 1) {
        RenderBand(0, NH);
        return 1;
    }
    // Bands of whole rows, a few a thread, taken by whichever thread is free: a thread the
    // system runs late holds up one band, not a share. Whole multiples of the quarter turns'
    // staged bands keep every band's whole-line blocks whole.
    const int Rows = RoundedUp(CeilDivide(NH, std::int64_t{Threads} * BandsPerThread), RowsPerBand);
    const int Bands = static_cast<int>(CeilDivide(NH, Rows));
    const auto Band = [&](int Index) {
        const int FirstRow = Index * Rows;
        RenderBand(FirstRow, FirstRow + std::min(Rows, NH - FirstRow));
    };
    ShareOutBands(Bands, Threads, Band);
    return Threads;
}

} // namespace

bool VectorSamplingAvailable() {
    return &ProcessorKernels() != &PortableKernels;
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
    const auto Start = std::chrono::steady_clock::now();
    const int Threads = RenderTurn(Turn, Paths);
    NoteTurnTime(KindOf(Turn, Paths), TurnedPixels(Turn), Threads,
                 std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now() - Start)
                     .count());
    return true;
}

bool RotatePixels(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                  TRasterView Result) {
    return RotatePixels(Picture, Angle, Background, Result, TRenderPaths{});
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
