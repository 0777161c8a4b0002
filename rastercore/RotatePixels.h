// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The turned-bitmap renderer: plain functions over 32-bit pixel rasters (blue, green, red, X
// bytes in memory), rows counted from the bottom. Every result pixel is an exact copy of one
// picture pixel or the background pixel, so the colour key of the cards survives a turn.
namespace RotImg {

// Turned sizes are signed 16-bit quantities; a turn that would not fit is not rendered.
inline constexpr int MaxRotatedSide = 32767;

struct TRasterSize {
    int Width;
    int Height;
    friend bool operator==(const TRasterSize&, const TRasterSize&) = default;
};

struct TPoint {
    int X;
    int Y;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The angle reduced to (-360, 360) keeping its sign: 450 gives 90, -360 gives 0.
// NaN for a non-finite angle.
long double NormalizedAngle(long double Angle);

// The turn in radians, -A * pi / 180, for the normalised angle A of Angle.
long double TurnAngle(long double Angle);

// cos and sin of the turn in 16.16 fixed point, truncated toward zero.
struct TTurnFactors {
    std::int32_t C;
    std::int32_t S;
    friend bool operator==(const TTurnFactors&, const TTurnFactors&) = default;
};
TTurnFactors TurnFactors(long double Angle);

// Everything one turn of a W x H picture needs. Valid is false when the turn cannot be
// rendered: a non-finite angle, a picture side of 0 or less, or a turned size beyond
// MaxRotatedSide. An invalid turn has a 0 x 0 result and writes nothing.
struct TTurnGeometry {
    bool Valid;
    long double A;
    std::int32_t C;
    std::int32_t S;
    int W;
    int H;
    int NW;
    int NH;
    int cx; // picture centre
    int cy;
    int hx; // result centre, with the corrections at exactly 0, -90 and 90
    int hy;
};
TTurnGeometry TurnGeometry(int W, int H, long double Angle);

// NW x NH of the turned picture; 0 x 0 for a turn that cannot be rendered.
TRasterSize RotatedSize(int W, int H, long double Angle);

// Where result pixel (Column, Row), rows from the bottom, samples the picture; a position
// outside 0..W-1, 0..H-1 means the background. Geometry must be valid.
TPoint PictureSampleFor(const TTurnGeometry& Geometry, int Column, int Row);

// A raster in memory: Bottom addresses the bottom row and Stride (in pixels, possibly
// negative) steps from one row to the row above it. A top-down image has Bottom at its last
// line and a negative stride.
struct TConstRasterView {
    const std::uint32_t* Bottom;
    std::ptrdiff_t Stride;
    int Width;
    int Height;
};
struct TRasterView {
    std::uint32_t* Bottom;
    std::ptrdiff_t Stride;
    int Width;
    int Height;
};

// Picture holds W x H pixels without gaps, Result has room for the RotatedSize pixels.
void RotatePixels(const std::uint32_t* Picture, int W, int H, long double Angle,
                  std::uint32_t Background, std::uint32_t* Result);

// The same turn in place over strided memory. Result must have exactly the RotatedSize of the
// picture; answers false, writing nothing, when it has not or the turn cannot be rendered.
bool RotatePixels(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                  TRasterView Result);

// Which way the renderer goes about a turn. Every choice gives the same pixels; Automatic
// chooses by the size of the turned bitmap and by the processor.
enum class TChoice { Automatic, Always, Never };

struct TRenderPaths {
    // Vector kernels (gathers, and reversals and transposes in registers) where the processor
    // has them; Never keeps to plain loads and stores, as on any processor. Always and
    // Automatic both take the richest kernels the processor runs.
    TChoice Vectors = TChoice::Automatic;
    // Turns whose factors are exactly 0 and +-1 as row copies, reversals and transposes.
    bool RightAngleCopies = true;
    // Side of the square tiles the result is rendered in, so that the part of the picture a
    // tile samples stays in cache: 0 chooses by the picture's size, below 0 renders whole rows.
    // Any side is safe: one beyond the turned bitmap is taken as the bitmap's own.
    int TileSide = 0;
    // 0 runs a turn on one thread or on every CPU the process may use, whichever the turns of
    // its size measured faster; n shares bands of rows out over up to n threads (at most
    // MostThreads, no more than there are bands, and no more than the one-thread turn's time
    // holds wakes of a worker), the calling thread and workers kept from one turn to the next;
    // 1 renders on the calling thread alone. See ThreadsForTurn.
    int Threads = 0;
    // Quarter turns by blocks of 16 x 16 that read and write whole cache lines, where the
    // processor has 16-lane vectors (otherwise blocks of eight); Automatic for pictures too
    // large for a core's own cache.
    TChoice LineBlocks = TChoice::Automatic;
    // Turns written around the cache, with streaming stores. Automatic for quarter turns with
    // results of 32 MiB or more, or of 8 MiB or more whose rows share the cache's sets (see
    // StagedRows), and for other turns whose picture and result together pass 32 MiB. Only whole
    // lines of the result stream.
    TChoice StreamingStores = TChoice::Automatic;
    // Whole-line blocks of quarter turns transposed a band of result rows at a time (sixty-four,
    // or 512 for pictures beyond the last-level cache) into a small buffer and written out along
    // the rows; Automatic where sixteen rows of the result share
    // the cache's sets (power-of-two widths) and it is not streamed, or is streamed by one
    // thread. Streamed, two buffers take turns, one written out while the next is filled.
    TChoice StagedRows = TChoice::Automatic;
};

// The strided turn along the given paths; answers as the strided RotatePixels does.
bool RotatePixels(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                  TRasterView Result, const TRenderPaths& Paths);

// Whether this processor has the vector kernels TRenderPaths::Vectors chooses.
bool VectorSamplingAvailable();

// The same turn computed pixel by pixel as the rule reads, bounds test and all: the plain
// path the fast ones are measured and checked against. Answers as the strided RotatePixels.
bool RotatePixelsReference(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                           TRasterView Result);

// Maps Points[0..LastIndex], grid corners in top-down picture coordinates, to where they land
// in the NW x NH turned bitmap. A negative LastIndex or a non-finite angle maps nothing.
void RotatePoints(TPoint* Points, int LastIndex, long double Angle, int W, int H, int NW, int NH);

// (x, y) -> (x * sx + dx, y * sy + dy) in extended precision, rounded half to even, for
// Points[0..LastIndex]. Coordinates beyond the int range saturate; NaN gives 0.
void TransformPoints(TPoint* Points, int LastIndex, float sx, float sy, float dx, float dy);

} // namespace RotImg
