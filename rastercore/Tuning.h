// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The renderer core's tuned figures, each with the reason it has its value.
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
// 144 turns). Measuring costs the turns of a size under 3/128 of their time whatever the gap (a
// tenth was lost measuring one turn in 32 at a 4x gap), and a choice made in a slow spell of a
// shared machine, where the two ways came out close, is looked at again within a few turns.
inline constexpr unsigned RemeasureSoonest = 16;
inline constexpr unsigned RemeasureEvery = 128;
// Several threads are chosen only where they beat one by this much (in 1/64ths: 5 %): within
// measuring noise the one thread that leaves the other CPUs free is the better neighbour.
inline constexpr std::int64_t ManyThreadsMustWinBy64ths = 3;
// How long the CPU quota of the process's cgroup is trusted before it is read again, when its
// CPU set has not changed: it changes when an administrator changes it, and reading it costs
// tens of microseconds.
inline constexpr std::int64_t QuotaReadEveryNanoseconds = 1'000'000'000;

} // namespace RotImg::Tuning
