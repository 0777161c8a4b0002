// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace RotImg {

// How many CPUs this process may run on now: the calling thread's affinity mask, capped by the
// CPU quota of its cgroup and of the cgroups above it (v2, or the "cpu" hierarchy of v1); at
// least 1. The mask is read on every call, since a CPU set can change while the program runs;
// the quota, whose files cost tens of microseconds to read, is read again each second, or at
// once when the calling thread's mask has changed.
int AllowedThreads();

// The kinds of turns whose costs are kept apart: a pixel costs very different times in each,
// and again where the picture's or the result's rows share the cache's sets (power-of-two
// widths), which sizes a few pixels apart may differ in.
enum class TTurnKind { General, RowCopies, Transposes };
struct TTurnCosts {
    TTurnKind Kind;
    bool RowsShareCacheSets;
};

// How many threads a turn of Pixels output pixels runs on, Asked being the caller's count (0
// for the automatic choice) and MostBands the bands it could be cut into. The rule, from
// figures measured in this process as it runs and never from one machine's constants:
//
// - Each turn's time is noted (NoteTurnTime) per kind and per half octave of pixels: on one
//   thread as the cost of a pixel, and on several threads with their count.
// - A band is worth starting on a thread of its own only if its share of the one-thread turn
//   outlasts the wake of that thread (WakeNanoseconds): so no turn runs on more threads than
//   its one-thread time holds wakes. For a size not yet measured, the kind's last one-thread
//   cost gives the estimate; before any, an automatic turn runs on one thread, which measures
//   it, and an asked count stands as it is. A wake figure that holds turns to one thread is
//   measured again once it is a second old (WakeTrustedNanoseconds): one such turn then runs on
//   two threads, since turns held to one thread would never wake a worker to renew it.
// - An asked count is an upper bound: the turn runs on that many, or on as many bands as are
//   worth starting, or on as many as there are bands, whichever is least.
// - Automatic turns of a size whose bands are worth more than one thread choose between one
//   thread and all allowed (AllowedThreads, no more than there are bands, nor than the bands
//   worth starting, a count kept while that bound stays within a quarter of it): each is measured
//   over its first three turns at the size, then the faster is taken (several threads only if
//   they win by about 5 %), and now and then the other is measured afresh, the less often the
//   more it lost, so that the choice follows a machine whose load or CPUs change.
// - Where the cores share no cache (a virtual machine's cores on several dies), a small turn's
//   workers fetch every line from the caller's cache: that cost is in the measured times, where
//   no model of wakes would see it.
int ThreadsForTurn(TTurnCosts Kind, std::int64_t Pixels, int Asked, int MostBands);

// One turn's time, for the choices of the turns after it.
void NoteTurnTime(TTurnCosts Kind, std::int64_t Pixels, int Threads, std::int64_t Nanoseconds);

// The CPUs a cgroup quota grants, rounded up to whole CPUs: the smallest along the cgroups named
// by ProcSelfCgroup (the text of /proc/self/cgroup) and their ancestors, in the v2 hierarchy
// under Root ("cpu.max", "QUOTA PERIOD") and in a v1 "cpu" hierarchy mounted at Root/cpu or
// Root/cpu,cpuacct ("cpu.cfs_quota_us" over "cpu.cfs_period_us"). 0 where no quota applies
// ("max" or -1, no file, unreadable text).
int QuotaCpus(const std::filesystem::path& Root, std::string_view ProcSelfCgroup);

} // namespace RotImg
