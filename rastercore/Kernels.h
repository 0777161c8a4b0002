// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "rastercore/RotatePixels.h"
#include "rastercore/Tuning.h"

// What the renderer's files share: a turn made ready for rendering, the pieces of it the
// kernels work on, and one table of kernels per instruction set.
namespace RotImg::Internal {

inline constexpr std::int64_t One = 65536; // 1.0 in 16.16 fixed point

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

// The fixed-point terms of column 0 of a row: x * C - y * S and x * S + y * C.
struct TRowTerms {
    std::int32_t U;
    std::int32_t V;
};

inline TRowTerms RowTerms(const TTurn& Turn, int Row) {
    const std::int32_t y = Row + Turn.FirstY;
    return {Turn.FirstX * Turn.Geometry.C - y * Turn.Geometry.S,
            Turn.FirstX * Turn.Geometry.S + y * Turn.Geometry.C};
}

inline std::uint32_t* ResultRow(const TTurn& Turn, int Row) {
    return Turn.Result.Bottom + Row * Turn.Result.Stride;
}

// The pixel offset of a pointer within its cache line.
inline int LineOffset(const std::uint32_t* Pixel) {
    return static_cast<int>((reinterpret_cast<std::uintptr_t>(Pixel) / sizeof(std::uint32_t)) % 16);
}

// The bytes of the picture's pixels, which decide how much of it a cache can hold.
inline std::int64_t PictureBytes(const TTurn& Turn) {
    return static_cast<std::int64_t>(Turn.Geometry.W) * Turn.Geometry.H *
           static_cast<std::int64_t>(sizeof(std::uint32_t));
}

inline const std::uint32_t* PicturePixel(const TTurn& Turn, std::int64_t u, std::int64_t v) {
    return Turn.Picture.Bottom + v * Turn.Picture.Stride + u;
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

// The part of a quarter turn's inside rectangle whose blocks of 16 x 16 read whole lines of
// the picture and write whole lines of the result. A power-of-two row stride puts the rows
// of a block in one cache set; a block that reads and writes each of its lines once, and
// whole, never comes back to a line the set has since dropped.
struct TLineBlocks {
    TSpan Rows;
    TSpan Columns;
};

// Columns [From, To) of one row: background, the sampled span, background.
using TRowPart = void (*)(const TTurn& Turn, int Row, TSpan Span, int From, int To);
// Makes the streaming stores of the rows rendered so far visible before a band counts as done.
using TStoreFence = void (*)();
// Out[0..Count) = In[0], In[-1], ... In[1 - Count]: a picture row read backwards.
using TReverse = void (*)(const std::uint32_t* In, std::uint32_t* Out, int Count);
// Quarter turns: result columns [First, End) of eight result rows from Row.
using TTransposeBlock = void (*)(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First,
                                 int End);
// Quarter turns by blocks of 16 x 16 that read and write whole cache lines, in tiles of at
// most the turned bitmap's larger side (below 1: one tile), or staged sixty-four result rows at
// a time through a small buffer.
using TTransposeLineBlocks = void (*)(const TTurn& Turn, const TUnitTurn& Unit, int TileSide,
                                      const TLineBlocks& Blocks, bool Streaming, bool Staged);

// The kernels of one instruction set. A set without the 16-lane vectors of the whole-line
// blocks has no TransposeLineBlocks, one without streaming stores no StreamedRowPart.
struct TKernels {
    TRowPart RowPart;
    // RowPart with the result's lines written around the cache, fenced by StreamedRowsDone.
    TRowPart StreamedRowPart;
    TStoreFence StreamedRowsDone;
    TReverse Reverse;
    TTransposeBlock TransposeBlock;
    TTransposeLineBlocks TransposeLineBlocks;
};

extern const TKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TKernels Avx2Kernels;
extern const TKernels Avx512Kernels;
#endif

// The richest table this processor runs, chosen the first time it is asked for.
const TKernels& ProcessorKernels();

// The portable pieces the vector kernels fall back on where a run is too short for a vector.
// Samples columns [First, End) of a row known to lie inside the picture, without a test.
void SampleRunPortable(const TTurn& Turn, const TRowTerms& Terms, int First, int End,
                       std::uint32_t* Out);
void ReversePortable(const std::uint32_t* In, std::uint32_t* Out, int Count);
void TransposeBlockPortable(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End);
// The quarter turn of result columns [First, End) of the one result row Row.
void TransposeRowPortable(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End);

#if defined(__x86_64__) || defined(__i386__)
// The AVX2 kernels, which the AVX-512 table shares.
void RenderRowPartAvx2(const TTurn& Turn, int Row, TSpan Span, int From, int To);
void RenderRowPartStreamedAvx2(const TTurn& Turn, int Row, TSpan Span, int From, int To);
void StreamedRowsDoneAvx2();
void ReverseAvx2(const std::uint32_t* In, std::uint32_t* Out, int Count);
void TransposeBlockAvx2(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End);
#endif

// The checks every strided form makes before it writes a pixel.
enum class TTurnCheck { Refused, NothingToDraw, Ready };

TTurnCheck CheckTurn(const TTurnGeometry& Geometry, const TConstRasterView& Picture,
                     const TRasterView& Result);

} // namespace RotImg::Internal
