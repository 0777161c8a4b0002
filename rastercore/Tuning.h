// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Every figure the renderer was tuned by, each with the reason it holds. The measurements
// behind them, and the bench rows that measure them again, are in docs/performance.md.
namespace RotImg::Internal {

// --- Caches and paths of a turn ---

// A last-level cache is taken to hold this much: beyond it a picture is read, and a result
// written, from memory. A general turn whose picture and result together pass it streams the
// result: twice as fast at 30 degrees on a 2000-pixel square, the picture then staying cached.
inline constexpr std::int64_t LastCacheBytes = std::int64_t{32} << 20;
// Pictures beyond this no longer sit in a core's own cache: their turns go by tiles and by
// whole-line blocks.
inline constexpr std::int64_t PictureBytesInCache = 512 * 1024;
// Tiles of 1024 were up to 1.4 times as fast as 512 at 30 degrees where gathers are slow, and no
// slower elsewhere.
inline constexpr int AutomaticTileSide = 1024;
// Results whose rows share the cache's sets stream from this size on: below it, staged into the
// cache was 1.3 to 2 times as fast as streamed; at 2048 pixels a side streamed was 3 times faster.
inline constexpr std::int64_t ResultBytesBeyondSharedSets = std::int64_t{8} << 20;

// --- Staged quarter turns by whole-line blocks ---

// Rows of the staging buffer: 128 pixels read four lines of each picture row a band takes;
// stretches of 64, 96, 160 or 256 were no faster.
inline constexpr int StageColumns = 128;
// Result rows a band stages: 1.15 to 1.4 times as fast as bands of sixteen; 32 or 128 no faster.
inline constexpr int StageBand = 64;
// Rows one stretch of columns goes down before the next: its picture rows stay in the
// second-level cache; 256 or 512 were slower.
inline constexpr int StageRows = 1024;
// Rows a band goes for pictures beyond the last-level cache: memory serves long runs of a row
// better, 4300-5100 us against 9500 us for bands of 64 at 4096 pixels.
inline constexpr int DeepStageBand = 512;
// Blocks ahead that a deep band asks the lines of: 5 to 15 % faster at 4096 pixels.
inline constexpr int DeepAhead = 4;
// Blocks ahead that an unstaged whole-line block asks the lines of, into the second-level cache.
inline constexpr int InPlaceAhead = 2;

// --- Threads a turn is shared over ---

// Turned bitmaps up to this many pixels stay on the calling thread: they render about as fast
// as the memory feeds one core, and a second core may share no cache with the caller.
inline constexpr std::int64_t PixelsOnOneThread = std::int64_t{1} << 22;
// Beyond that, each further million pixels pays for a thread of its own.
inline constexpr std::int64_t PixelsPerThread = std::int64_t{1} << 20;
// No thread is started for fewer rows than this.
inline constexpr int RowsPerThreadAtLeast = 16;
// Bands a thread, so that a thread the system runs late holds up one band and not a share.
inline constexpr int BandsPerThread = 3;
// Band heights are whole multiples of the quarter turns' staged bands.
inline constexpr int RowsPerBand = StageBand;

} // namespace RotImg::Internal
