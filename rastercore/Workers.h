// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <type_traits>

namespace RotImg {

// The most threads one job of bands runs on, the calling thread among them: far more than any
// processor a card table meets, and few enough that no count a caller asks for can fill the
// process with threads.
inline constexpr int MostThreads = 256;

using TBandRoutine = void (*)(void* Context, int Band);

// Runs Routine(Context, Band) once for each Band in [0, Bands) on up to Threads threads: this
// one and workers that the process keeps from one job to the next, so that a turn pays for
// waking them, not for starting them. Bands go to whichever thread asks first, so a thread
// the system is slow to run holds up no more than the band it took. Returns when every band
// is done. While one job has the workers another caller runs its own bands alone, and a
// worker the system will not start leaves its share to the others: every band always runs.
void ShareOutBands(int Bands, int Threads, TBandRoutine Routine, void* Context);

// How many times, since the process started, a worker has joined a job to run bands of it: over
// a run of jobs, how many threads beside their callers the jobs really ran on.
std::uint64_t WorkerJoins();

template <typename TBand> void ShareOutBands(int Bands, int Threads, TBand& Band) {
    static_assert(std::is_invocable_v<TBand&, int>);
    ShareOutBands(
        Bands, Threads, [](void* Context, int Index) { (*static_cast<TBand*>(Context))(Index); },
        const_cast<void*>(static_cast<const void*>(&Band)));
}

} // namespace RotImg
