// SPDX-License-Identifier: MIT
#include "rastercore/Spans.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace RotImg::Internal {
namespace {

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

// The picture range [First, End) of positions t in [0, Count) where 0 <= Sign * t + Offset <
// Limit, for a Sign of +1 or -1.
TSpan UnitRange(int Sign, std::int64_t Offset, int Limit, int Count) {
    std::int64_t First = 0;
    std::int64_t End = Count;
    ClipToRange(Offset, Sign, 0, Limit - 1, First, End);
    return First < End ? TSpan{static_cast<int>(First), static_cast<int>(End)} : TSpan{0, 0};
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

void RenderTiles(const TTurn& Turn, TRowPart RowPart, int TileSide, int FirstRow, int EndRow) {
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

} // namespace

void RenderGeneralRows(const TTurn& Turn, TRowPart RowPart, TStoreFence Fence, int TileSide,
                       int FirstRow, int EndRow) {
    RenderTiles(Turn, RowPart, TileSide, FirstRow, EndRow);
    if (Fence != nullptr) {
        Fence();
    }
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

} // namespace RotImg::Internal
