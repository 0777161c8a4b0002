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
// Pixels ahead along a picture row that a streamed general row asks for the line of, from each
// result line's first pixel: one line on came too late, 1.6 times slower at 30 degrees on a
// 4000-pixel square; three lines on were no faster than two.
inline constexpr int GatherAheadPixels = 32;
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
// Result rows a band stages into a result kept in the cache: 1.15 to 1.4 times as fast as bands
// of sixteen; 32 or 128 no faster.
inline constexpr int StageBand = 64;
// Rows one stretch of columns goes down before the next: its picture rows stay in the
// second-level cache; 256 or 512 were slower.
inline constexpr int StageRows = 1024;
// Rows a streamed band goes: memory serves long runs of a row better, 4300-5100 us against
// 9500 us for bands of 64 at 4096 pixels, and so does the last-level cache, with a picture in
// it: 660-750 us against 720-900 us at 2048 pixels, 1170-1410 against 1570-2000 us at 2560.
inline constexpr int DeepStageBand = 512;
// Blocks ahead that a deep band asks the lines of, for pictures beyond the last-level cache: 5 to
// 15 % faster at 4096 pixels. With the picture in the cache asking was 8 % slower at 2048.
inline constexpr int DeepAhead = 4;
// Blocks ahead that an unstaged whole-line block asks the lines of, into the second-level cache.
inline constexpr int InPlaceAhead = 2;

// --- Bands a shared turn is cut into ---

// Bands a thread, so that a thread the system runs late holds up one band and not a share.
inline constexpr int BandsPerThread = 3;
// Band heights are whole multiples of the quarter turns' staged bands.
inline constexpr int RowsPerBand = StageBand;

} // namespace RotImg::Internal

// The workers and the thread rule, read by Workers.cpp and Threads.cpp.
namespace RotImg::Tuning {

// ---- Threads: how many a turn runs on, and how the workers are woken ----

// Workers a job's caller wakes, and that each worker joining it wakes in turn: fifteen threads
// in three rounds of wakes, where one waker waking all fourteen spent 140 us doing it.
inline constexpr int CallerWakes = 2;
inline constexpr int WorkerWakes = 2;
// Turns of one kind are costed apart for each half octave of output pixels: the cost of a pixel
// moves with the caches a turn spills out of, and 1000² and 1024² already differ.
inline constexpr int CostBucketsPerOctave = 2;
// The first three turns of a way at a size keep their least time: the very first meets cold
// caches, or workers not started yet, and would otherwise hold the choice for many turns.
inline constexpr int CostFirstSamples = 3;
// Each new measure of a cost moves the kept figure a quarter of the way: four turns follow a
// change, one slowed turn does not decide.
inline constexpr int CostBlendShift = 2;
// A turn the system slowed (a neighbour, a time slice) counts as at most this many times the
// kept figure.
inline constexpr int CostSampleCap = 3;
// The choice not taken at a size is measured afresh over three turns after RemeasureSoonest
// turns plus RemeasureEvery times the share by which it was slower (a way twice as slow: after
// 320 turns). Measuring costs the turns of a size about 3/256 of their time whatever the gap,
// and where the two ways are close each switch costs more than the gap itself: the caches the
// one way filled are cold for the other (remeasured every 22 turns, a 1024-pixel square's
// quarter turn ran slower than either way alone). A choice made in a slow spell of a shared
// machine, where the two ways came out close, is still looked at again within 64 turns.
inline constexpr unsigned RemeasureSoonest = 64;
inline constexpr unsigned RemeasureEvery = 256;
// Several threads are chosen only where they beat one by this much (in 1/64ths: 5 %): within
// measuring noise the one thread that leaves the other CPUs free is the better neighbour.
inline constexpr std::int64_t ManyThreadsMustWinBy64ths = 3;
// How long a wake figure that holds turns to one thread is trusted: after it, one such turn runs
// on two threads to measure a wake again. Held to one thread, no turn would ever wake a worker,
// and one slow wake (the first of all may wait for a 4 ms tick) would keep every turn shorter
// than two of it on one thread for the life of the process; once a second costs one wake.
inline constexpr std::int64_t WakeTrustedNanoseconds = 1'000'000'000;
// How long the CPU quota of the process's cgroup is trusted before it is read again, when its
// CPU set has not changed: it changes when an administrator changes it, and reading it costs
// tens of microseconds.
inline constexpr std::int64_t QuotaReadEveryNanoseconds = 1'000'000'000;

} // namespace RotImg::Tuning
