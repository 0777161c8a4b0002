// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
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
// is done; a band that throws fails the job once no band of it still runs.
//
// Callers at the same time share the workers: a worker free of one job helps whichever job has
// bands left and fewer helpers than it may take, so no caller waits for another's whole job. A
// band that shares out bands of its own runs them alone, and a worker the system will not start
// leaves its share to the others: every band always runs.
//
// The workers run on the CPUs the process was given when it started, whichever thread first
// needed them; a caller's own bands run on the caller, wherever it is pinned. They are never
// stopped: exit() may come while some thread still turns, and the bands of that turn read
// memory only their caller frees, so the workers are left to the process's end, which ends them
// wherever they are. A child made by fork() has none of its parent's threads: there every job
// runs on its caller alone, since a child of a process with threads may start no more until it
// executes a program.
void ShareOutBands(int Bands, int Threads, TBandRoutine Routine, void* Context);

// A host's own threads lent to the core: from the next job on, every job of more than one band
// that may run on several threads is handed to Runner(Bands, Threads, Routine, Context) instead
// of the core's workers. The runner calls Routine(Context, Band) once for each Band in
// [0, Bands), on at most Threads threads (the calling thread among them, if it likes), and
// returns when every call has ended. The routine it is given never throws. An empty runner
// gives the jobs back to the core's workers. The host keeps whatever its runner uses alive
// until it has taken the runner back and the jobs it was running have ended.
using TBandRunner =
    std::function<void(int Bands, int Threads, TBandRoutine Routine, void* Context)>;
void LendBandRunner(TBandRunner Runner);

// How many times, since the process started, a worker has joined a job to run bands of it: over
// a run of jobs, how many threads beside their callers the jobs really ran on.
std::uint64_t WorkerJoins();

// What waking a sleeping worker has lately cost, in nanoseconds: from the moment it was asked
// to the moment it ran, the median of the last 31 wakes. 0 until a worker has been woken.
std::int64_t WakeNanoseconds();
// When the last of those wakes was noted, on the steady clock in nanoseconds; 0 before any.
std::int64_t WakeNotedAt();

template <typename TBand> void ShareOutBands(int Bands, int Threads, TBand& Band) {
    static_assert(std::is_invocable_v<TBand&, int>);
    ShareOutBands(
        Bands, Threads, [](void* Context, int Index) { (*static_cast<TBand*>(Context))(Index); },
        const_cast<void*>(static_cast<const void*>(&Band)));
}

} // namespace RotImg
