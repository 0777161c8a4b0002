// SPDX-License-Identifier: MIT
// The quarter turns by blocks of 16 x 16 in 16-lane vectors; the rest as in 8-lane ones.
#include "rastercore/Kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <immintrin.h>

namespace RotImg::Internal {
namespace {

// The staging buffer holds bands of result rows of StageColumns pixels, each row nine lines on
// from the last so that sixteen rows in a row start in different sets. A streamed result is
// written out from one buffer while the next band is transposed into the other, so that one core
// waits on the picture's lines and the result's stores at once rather than in turn. Blocks of the
// whole-line quarter turn go along sixteen picture rows in step; the processor follows so many
// rows at a time poorly, so each block asks for the lines of one a few blocks on, into the
// second-level cache, where rows on power-of-two strides do not evict them. A staged band asks
// only for a picture beyond the last-level cache: one that it holds came faster unasked.
constexpr std::ptrdiff_t StageStep = StageColumns + 16;

void PrefetchBlock(const std::uint32_t* In, std::ptrdiff_t InStep) {
    for (int Index = 0; Index < 16; ++Index) {
        _mm_prefetch(reinterpret_cast<const char*>(In + Index * InStep), _MM_HINT_T1);
    }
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
template <bool Reversed, bool Streaming>
__attribute__((target("avx512f"), always_inline)) inline void
TransposeLineBlock(const std::uint32_t* In, std::ptrdiff_t InStep, std::uint32_t* Out,
                   std::ptrdiff_t OutStep) {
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

// The whole-line blocks, a square tile at a time, straight into the result.
template <bool Reversed, bool Streaming>
__attribute__((target("avx512f"))) void TransposeInPlace(const TTurn& Turn, const TUnitTurn& Unit,
                                                         int TileSide, const TLineBlocks& Blocks) {
    const std::ptrdiff_t InStep = Unit.Sn * Turn.Picture.Stride;
    const std::ptrdiff_t OutStep = Turn.Result.Stride;
    const int Tile = TileSide > 0 ? (TileSide + 15) / 16 * 16
                                  : std::max(Blocks.Rows.End - Blocks.Rows.First,
                                             Blocks.Columns.End - Blocks.Columns.First);
    for (int RowTile = Blocks.Rows.First, RowTileEnd = 0; RowTile < Blocks.Rows.End;
         RowTile = RowTileEnd) {
        RowTileEnd = RowTile + std::min(Tile, Blocks.Rows.End - RowTile);
        for (int ColumnTile = Blocks.Columns.First, ColumnTileEnd = 0;
             ColumnTile < Blocks.Columns.End; ColumnTile = ColumnTileEnd) {
            ColumnTileEnd = ColumnTile + std::min(Tile, Blocks.Columns.End - ColumnTile);
            for (int Column = ColumnTile; Column < ColumnTileEnd; Column += 16) {
                const std::int64_t v = Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column;
                for (int Row = RowTile; Row < RowTileEnd; Row += 16) {
                    const std::int64_t Lowest = Unit.UStart - static_cast<std::int64_t>(Unit.Sn) *
                                                                  (Reversed ? Row + 15 : Row);
                    if (Row + 16 * InPlaceAhead < RowTileEnd) {
                        PrefetchBlock(PicturePixel(Turn, Lowest - Unit.Sn * 16 * InPlaceAhead, v),
                                      InStep);
                    }
                    TransposeLineBlock<Reversed, Streaming>(PicturePixel(Turn, Lowest, v), InStep,
                                                            ResultRow(Turn, Row) + Column, OutStep);
                }
            }
        }
    }
}

// Pixels [0, Count) of a staged row out to Out; streamed, the lines that Out covers whole
// bypass the cache, and the part lines at its ends are stored as usual.
__attribute__((target("avx512f"))) void
WriteStagedRow(const std::uint32_t* Staged, std::uint32_t* Out, int Count, bool Streaming) {
    if (!Streaming) {
        std::memcpy(Out, Staged, static_cast<std::size_t>(Count) * sizeof(std::uint32_t));
        return;
    }
    const int Head = std::min(Count, (16 - LineOffset(Out)) % 16);
    std::memcpy(Out, Staged, static_cast<std::size_t>(Head) * sizeof(std::uint32_t));
    int Column = Head;
    for (; Column + 16 <= Count; Column += 16) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(Out + Column),
                            _mm512_loadu_si512(Staged + Column));
    }
    std::memcpy(Out + Column, Staged + Column,
                static_cast<std::size_t>(Count - Column) * sizeof(std::uint32_t));
}

// The rows of one staged band still to be written out, a few after each block of the next band.
struct TStagedBand {
    const std::uint32_t* Stage = nullptr;
    int Row = 0; // result row of the stage's row 0
    int Rows = 0;
    int From = 0; // result column of the stage's column 0
    int Columns = 0;
    int Written = 0;
};

__attribute__((target("avx512f"))) void WriteStagedRows(const TTurn& Turn, TStagedBand& Band,
                                                        int Rows, bool Streaming) {
    for (const int End = std::min(Band.Rows, Band.Written + Rows); Band.Written < End;
         ++Band.Written) {
        WriteStagedRow(Band.Stage + Band.Written * StageStep,
                       ResultRow(Turn, Band.Row + Band.Written) + Band.From, Band.Columns,
                       Streaming);
    }
}

// The whole-line blocks of a band of result rows at a time transposed into a small buffer whose
// rows lie in different sets of the cache, then written out row by row. Straight into a result
// whose rows the cache keeps in the same few sets, each block's sixteen stores would evict each
// other's lines, and the result would be read and written back line by line. Overlapped, two
// buffers take turns: the band before is written out while this one is transposed.
template <bool Reversed>
__attribute__((target("avx512f"))) void
TransposeStagedBands(const TTurn& Turn, const TUnitTurn& Unit, const TLineBlocks& Blocks,
                     bool Streaming, bool Overlapped, bool AskAhead, int Depth,
                     std::uint32_t* Stages) {
    const std::ptrdiff_t InStep = Unit.Sn * Turn.Picture.Stride;
    const std::ptrdiff_t StageSize = Depth * StageStep;
    TStagedBand Pending;
    int Which = 0;
    for (int RowTile = Blocks.Rows.First, RowTileEnd = 0; RowTile < Blocks.Rows.End;
         RowTile = RowTileEnd) {
        RowTileEnd = RowTile + std::min(StageRows, Blocks.Rows.End - RowTile);
        for (int From = Blocks.Columns.First, To = 0; From < Blocks.Columns.End; From = To) {
            To = From + std::min(StageColumns, Blocks.Columns.End - From);
            // Down the tile's rows a band at a time: each band reads the next lines of the same
            // picture rows and writes a stretch of each of its rows.
            for (int Band = RowTile, BandEnd = 0; Band < RowTileEnd; Band = BandEnd) {
                BandEnd = Band + std::min(Depth, RowTileEnd - Band);
                std::uint32_t* Stage = Stages + Which * StageSize;
                const int Blocks16 = (To - From) / 16 * ((BandEnd - Band) / 16);
                const int RowsPerBlock =
                    (Pending.Rows - Pending.Written + Blocks16 - 1) / std::max(Blocks16, 1);
                for (int Column = From; Column < To; Column += 16) {
                    const std::int64_t v =
                        Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column;
                    for (int Row = Band; Row < BandEnd; Row += 16) {
                        const std::int64_t Lowest =
                            Unit.UStart -
                            static_cast<std::int64_t>(Unit.Sn) * (Reversed ? Row + 15 : Row);
                        if (AskAhead && Row + 16 * DeepAhead < BandEnd) {
                            PrefetchBlock(PicturePixel(Turn, Lowest - Unit.Sn * 16 * DeepAhead, v),
                                          InStep);
                        }
                        TransposeLineBlock<Reversed, false>(
                            PicturePixel(Turn, Lowest, v), InStep,
                            Stage + (Row - Band) * StageStep + (Column - From), StageStep);
                        // Also where nothing is pending: skipping the call when not overlapped
                        // made g++ 12 lay out this loop worse, 1.3 times slower at 1024 pixels.
                        WriteStagedRows(Turn, Pending, RowsPerBlock, Streaming);
                    }
                }
                WriteStagedRows(Turn, Pending, Pending.Rows, Streaming);
                Pending = {Stage, Band, BandEnd - Band, From, To - From, 0};
                if (Overlapped) {
                    Which ^= 1;
                } else {
                    WriteStagedRows(Turn, Pending, Pending.Rows, Streaming);
                }
            }
        }
    }
    WriteStagedRows(Turn, Pending, Pending.Rows, Streaming);
}

template <bool Reversed>
__attribute__((target("avx512f"))) void TransposeStaged(const TTurn& Turn, const TUnitTurn& Unit,
                                                        const TLineBlocks& Blocks, bool Streaming) {
    // A streamed turn's two buffers, 576 KiB, too much for a worker's stack, come from the heap,
    // once a call, which is little beside the megabytes a streamed band writes. Into the cache,
    // or should the heap have no room, one buffer on the stack serves a band at a time.
    const std::size_t Pixels = 2 * static_cast<std::size_t>(DeepStageBand) * StageStep;
    const std::unique_ptr<std::uint32_t[], decltype(&std::free)> Stages(
        Streaming
            ? static_cast<std::uint32_t*>(std::aligned_alloc(64, Pixels * sizeof(std::uint32_t)))
            : nullptr,
        &std::free);
    if (Stages == nullptr) {
        alignas(64) std::uint32_t Stage[StageBand * StageStep];
        TransposeStagedBands<Reversed>(Turn, Unit, Blocks, Streaming, false, false, StageBand,
                                       Stage);
        return;
    }
    TransposeStagedBands<Reversed>(Turn, Unit, Blocks, true, true,
                                   PictureBytes(Turn) > LastCacheBytes, DeepStageBand,
                                   Stages.get());
}

// Streaming stores bypass the cache, for results far larger than it; they need every result
// row on a line boundary.
void TransposeLineBlocks(const TTurn& Turn, const TUnitTurn& Unit, int TileSide,
                         const TLineBlocks& Blocks, bool Streaming, bool Staged) {
    const bool Reversed = Unit.Sn > 0;
    if (Staged) {
        (Reversed ? TransposeStaged<true> : TransposeStaged<false>)(Turn, Unit, Blocks, Streaming);
    } else if (Streaming && Turn.Result.Stride % 16 == 0) {
        (Reversed ? TransposeInPlace<true, true> : TransposeInPlace<false, true>)(Turn, Unit,
                                                                                  TileSide, Blocks);
    } else {
        (Reversed ? TransposeInPlace<true, false>
                  : TransposeInPlace<false, false>)(Turn, Unit, TileSide, Blocks);
    }
    if (Streaming) {
        // Streamed lines are written out before the band counts as done.
        _mm_sfence();
    }
}

} // namespace

const TKernels Avx512Kernels{RenderRowPartAvx2, RenderRowPartStreamedAvx2, StreamedRowsDoneAvx2,
                             ReverseAvx2,       TransposeBlockAvx2,        TransposeLineBlocks};

} // namespace RotImg::Internal
#endif
