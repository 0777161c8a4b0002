// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "rastercore/Kernels.h"

// The spans of a turn: which columns of each result row sample the picture, followed down the
// rows at a few additions a row, and the bands of rows rendered along them. A general turn's
// rows go by the row kernel between their spans' edges; a turn by whole rows and columns has one
// rectangle inside the picture, copied row by row or transposed by blocks.
namespace RotImg::Internal {

inline std::int64_t FloorDivide(std::int64_t Numerator, std::int64_t Denominator) {
    std::int64_t Quotient = Numerator / Denominator;
    if (Numerator % Denominator != 0 && (Numerator < 0) != (Denominator < 0)) {
        --Quotient;
    }
    return Quotient;
}

inline std::int64_t CeilDivide(std::int64_t Numerator, std::int64_t Denominator) {
    return -FloorDivide(-Numerator, Denominator);
}

// Rows [FirstRow, EndRow) of a general turn, in tiles of TileSide (below 1: whole rows), then
// Fence, where there is one.
void RenderGeneralRows(const TTurn& Turn, TRowPart RowPart, TStoreFence Fence, int TileSide,
                       int FirstRow, int EndRow);

// The rectangle of a turn by whole rows and columns that samples the picture.
TUnitTurn UnitTurn(const TTurn& Turn);

// Rows [FirstRow, EndRow) of a turn by whole rows and columns: the background around the inside
// rectangle, and the rectangle copied or transposed along the paths given.
void RenderUnitRows(const TTurn& Turn, const TUnitTurn& Unit, const TKernels& Kernels,
                    bool LineBlocks, bool Streaming, bool Staged, int TileSide, int FirstRow,
                    int EndRow);

} // namespace RotImg::Internal
