// SPDX-License-Identifier: MIT
// The turn's dispatch: the kernels of the processor, the paths and the threads a turn takes, and
// the bands of rows shared out over them.
#include "rastercore/RotatePixels.h"
#include "rastercore/Threads.h"
#include "rastercore/Workers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "rastercore/Kernels.h"
#include "rastercore/Spans.h"
#include "rastercore/Tuning.h"

namespace RotImg {
namespace Internal {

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

// Every pixel offset within the picture fits the 32-bit offsets of a gather.
bool OffsetsFitGathers(const TTurn& Turn) {
    const std::int64_t Rows = std::max(Turn.Geometry.cy, Turn.Geometry.H - Turn.Geometry.cy);
    const std::int64_t Reach =
        Rows * std::abs(static_cast<std::int64_t>(Turn.Picture.Stride)) + Turn.Geometry.W;
    return Reach < INT32_MAX &&
           std::abs(static_cast<std::int64_t>(Turn.Picture.Stride)) < INT32_MAX;
}

bool HasUnitFactors(const TTurnGeometry& G) {
    return (std::abs(G.C) == One && G.S == 0) || (G.C == 0 && std::abs(G.S) == One);
}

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
int ChosenThreads(const TTurn& Turn, TTurnCosts Kind, const TRenderPaths& Paths) {
    return ThreadsForTurn(Kind, TurnedPixels(Turn), Paths.Threads,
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
int RenderTurn(const TTurn& Turn, TTurnCosts Kind, const TRenderPaths& Paths) {
    const int TileSide = ChosenTileSide(Turn, Paths.TileSide);
    const int Threads = ChosenThreads(Turn, Kind, Paths);
    const bool Unit = Paths.RightAngleCopies && HasUnitFactors(Turn.Geometry);
    const TUnitTurn UnitMapping = Unit ? UnitTurn(Turn) : TUnitTurn{};
    const TKernels& Kernels = KernelsFor(Paths.Vectors);
    const bool LineBlocks = Chosen(Paths.LineBlocks, PictureBytes(Turn) > PictureBytesInCache);
    // Rows that share the cache's sets (power-of-two widths) make a result of a few million
    // pixels already too large to keep: its lines are evicted long before the painter comes.
    const std::int64_t ResultBytes = static_cast<std::int64_t>(Turn.Geometry.NW) *
                                     Turn.Geometry.NH *
                                     static_cast<std::int64_t>(sizeof(std::uint32_t));
    // A general turn whose picture and result do not fit the last-level cache together writes
    // around it: the picture then stays in the cache, for this turn's later rows and for the
    // next turn of a drag, and no line of the result is fetched only to be overwritten.
    const bool Gathers = OffsetsFitGathers(Turn);
    const bool StreamedRows =
        Gathers && Kernels.StreamedRowPart != nullptr &&
        Chosen(Paths.StreamingStores, PictureBytes(Turn) + ResultBytes > LastCacheBytes);
    const TRowPart RowPart = !Gathers       ? PortableKernels.RowPart
                             : StreamedRows ? Kernels.StreamedRowPart
                                            : Kernels.RowPart;
    const TStoreFence Fence = StreamedRows ? Kernels.StreamedRowsDone : nullptr;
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
            RenderGeneralRows(Turn, RowPart, Fence, TileSide, FirstRow, EndRow);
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
    // The kind a turn is costed under picks its threads and takes its time afterwards.
    const TTurnCosts Kind = KindOf(Turn, Paths);
    const auto Start = std::chrono::steady_clock::now();
    const int Threads = RenderTurn(Turn, Kind, Paths);
    NoteTurnTime(Kind, TurnedPixels(Turn), Threads,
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

} // namespace RotImg
