// SPDX-License-Identifier: MIT
#include "rastercore/Workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "rastercore/Tuning.h"

namespace RotImg {
namespace {

std::atomic<std::uint64_t> Joins{0};
std::atomic<std::int64_t> Wake{0};
std::atomic<std::int64_t> WakeAt{0};

// Set while this thread runs a band: a band that shares out bands of its own runs them alone.
thread_local bool InBand = false;

struct TInBand {
    TInBand() : Before(std::exchange(InBand, true)) {}
    ~TInBand() { InBand = Before; }
    bool Before;
    TInBand(const TInBand&) = delete;
    TInBand& operator=(const TInBand&) = delete;
};

void RunAlone(int Bands, TBandRoutine Routine, void* Context) {
    const TInBand Marked;
    for (int Band = 0; Band < Bands; ++Band) {
        Routine(Context, Band);
    }
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The last wakes, and the median of them: on a machine shared with other programs a woken
// thread now and then waits for a CPU for milliseconds, and a mean would let a few of those
// speak for every wake. Of two middles the lower: the first wake of all may be one of those
// (a CPU left idle is woken at the next tick, 4 ms on), and one more wake outweighs it.
constexpr std::size_t WakesKept = 31;
std::array<std::atomic<std::int64_t>, WakesKept> LastWakes{};
std::atomic<std::size_t> NextWake{0};

void NoteWake(std::int64_t Nanoseconds) {
    const std::size_t Slot = NextWake.fetch_add(1, std::memory_order_relaxed) % WakesKept;
    LastWakes[Slot].store(std::max<std::int64_t>(Nanoseconds, 1), std::memory_order_relaxed);
    std::array<std::int64_t, WakesKept> Kept;
    std::size_t Count = 0;
    for (const std::atomic<std::int64_t>& Each : LastWakes) {
        if (const std::int64_t Seen = Each.load(std::memory_order_relaxed); Seen > 0) {
            Kept[Count++] = Seen;
        }
    }
    const auto Middle = Kept.begin() + static_cast<std::ptrdiff_t>((Count - 1) / 2);
    std::nth_element(Kept.begin(), Middle, Kept.begin() + static_cast<std::ptrdiff_t>(Count));
    Wake.store(*Middle, std::memory_order_relaxed);
    WakeAt.store(Now(), std::memory_order_relaxed);
}

// The CPUs the process was started on, taken before main() runs, while the only thread is the
// first: a thread that later pins itself to one CPU and then needs workers would otherwise give
// them its own single CPU for the life of the process.
struct TStartCpus {
    TStartCpus() { Known = sched_getaffinity(0, sizeof Set, &Set) == 0; }
    cpu_set_t Set{};
    bool Known = false;
};
const TStartCpus StartCpus;

// A job of bands, on its caller's stack for as long as it runs.
struct TJob {
    TBandRoutine Routine;
    void* Context;
    int Bands;
    int HelpersWanted;
    std::atomic<int> NextBand{0};
    // Guarded by the pool's lock: the workers in the job now, and the first band's failure.
    int Helpers = 0;
    std::exception_ptr Failure;
};

// The workers the process keeps, and the jobs they may be helping with. Each worker sleeps on a
// word of its own, and is woken by setting it. On a virtual machine waking a sleeping thread
// costs the waker about 10 us and the thread 20-35 us to run: woken one after another, fifteen
// workers took longer than a quarter turn of a million pixels does alone, and woken all by the
// caller they cost it 140 us. So the caller wakes two and each worker that joins a job wakes two
// more, while the job has bands left and wants helpers: a job reaches fifteen threads in three
// rounds of wakes. Bands are taken from the job's one shared count. Once no band is left the
// caller takes the job off the list, so that no worker joins it late, and waits only for the
// workers still running a band of it: a job never waits for a worker the system has not run yet.
class TWorkerPool {
public:
    void Run(int Bands, int Threads, TBandRoutine Routine, void* Context) {
        TJob Job{Routine, Context, Bands, std::min({Threads, MostThreads, Bands}) - 1, {}, 0, {}};
        TWoken Woken;
        int ToStart = 0;
        {
            const std::lock_guard Guard(FLock);
            FJobs.push_back(&Job);
            FJobCount.store(static_cast<int>(FJobs.size()), std::memory_order_relaxed);
            // Workers are started the first time a job wants that many; the new ones come
            // awake and join the jobs there are.
            ToStart = std::max(Job.HelpersWanted - FStarted, 0);
            FStarted += ToStart;
            TakeIdle(Job, Tuning::CallerWakes, Woken);
        }
        WakeAll(Woken);
        StartWorkers(ToStart);
        RunBands(Job);
        std::unique_lock Guard(FLock);
        FJobs.erase(std::find(FJobs.begin(), FJobs.end(), &Job));
        FJobCount.store(static_cast<int>(FJobs.size()), std::memory_order_relaxed);
        // The workers still in a band: a wait that first spins a little, as the last band often
        // ends a moment after the caller's, and waking a sleeping caller costs tens of us.
        while (Job.Helpers > 0) {
            const unsigned Seen = FLeft.load(std::memory_order_relaxed);
            Guard.unlock();
            FLeft.wait(Seen);
            Guard.lock();
        }
        Guard.unlock();
        // A band that failed on any thread fails the job here, once no band of it still runs.
        if (Job.Failure) {
            std::rethrow_exception(Job.Failure);
        }
    }

private:
    // A word of the futex's own size: smaller atomics share a few waiting places among all their
    // waiters, and a wake meant for one worker can go to another, leaving it asleep.
    struct TSeat {
        std::atomic<int> Woken{0};
        std::atomic<std::int64_t> WokenAt{0};
    };

    // The few workers one thread wakes, kept on its stack: a child made by fork() while a job
    // ran must not find memory that only a thread it does not have could free.
    static constexpr int WakesAtOnce = std::max(Tuning::CallerWakes, Tuning::WorkerWakes);
    struct TWoken {
        std::array<TSeat*, WakesAtOnce> Seats{};
        int Count = 0;
    };

    // The job with bands left that has the fewest helpers for what it wants, or none.
    TJob* JobWantingHelp() const {
        TJob* Chosen = nullptr;
        for (TJob* Job : FJobs) {
            if (Job->Helpers < Job->HelpersWanted &&
                Job->NextBand.load(std::memory_order_relaxed) < Job->Bands &&
                (Chosen == nullptr ||
                 Job->Helpers * Chosen->HelpersWanted < Chosen->Helpers * Job->HelpersWanted)) {
                Chosen = Job;
            }
        }
        return Chosen;
    }

    // Up to Count sleeping workers for Job, as many as it still wants: taken off the idle list
    // here, under the lock, and woken by WakeAll once it is released.
    void TakeIdle(const TJob& Job, int Count, TWoken& Woken) {
        const int Wanted = Job.HelpersWanted - Job.Helpers;
        while (Count-- > 0 && !FIdle.empty() && Woken.Count < std::min(Wanted, WakesAtOnce)) {
            Woken.Seats[static_cast<std::size_t>(Woken.Count++)] = FIdle.back();
            FIdle.pop_back();
        }
    }

    static void WakeAll(const TWoken& Woken) {
        const std::int64_t At = Now();
        for (int Index = 0; Index < Woken.Count; ++Index) {
            TSeat* const Seat = Woken.Seats[static_cast<std::size_t>(Index)];
            Seat->WokenAt.store(At, std::memory_order_relaxed);
            Seat->Woken.store(1, std::memory_order_release);
            Seat->Woken.notify_all();
        }
    }

    void StartWorkers(int Count) {
        for (; Count > 0; --Count) {
            // Seats live as long as the process: a worker is never stopped.
            auto* Seat = new TSeat;
            try {
                std::thread([this, Seat] { Work(*Seat); }).detach();
            } catch (const std::system_error&) {
                // The system starts no more threads now: those there are share the bands.
                delete Seat;
                const std::lock_guard Guard(FLock);
                FStarted -= Count;
                return;
            }
        }
    }

    void RunBand(TJob& Job, int Band) {
        try {
            Job.Routine(Job.Context, Band);
        } catch (...) {
            const std::lock_guard Guard(FLock);
            if (!Job.Failure) {
                Job.Failure = std::current_exception();
            }
        }
    }

    // The caller's bands, until none is left to claim.
    void RunBands(TJob& Job) {
        const TInBand Marked;
        for (int Band = Job.NextBand.fetch_add(1); Band < Job.Bands;
             Band = Job.NextBand.fetch_add(1)) {
            RunBand(Job, Band);
        }
    }

    void Work(TSeat& Seat) {
        if (StartCpus.Known) {
            // Where the process may run; the kernel keeps it within the cgroup's CPU set.
            pthread_setaffinity_np(pthread_self(), sizeof StartCpus.Set, &StartCpus.Set);
        }
        bool Asked = false;
        for (;;) {
            if (Asked) {
                Seat.Woken.wait(0, std::memory_order_acquire);
                Seat.Woken.store(0, std::memory_order_relaxed);
                NoteWake(Now() - Seat.WokenAt.load(std::memory_order_relaxed));
            }
            Asked = true;
            std::unique_lock Guard(FLock);
            for (TJob* Job = JobWantingHelp(); Job != nullptr;) {
                ++Job->Helpers;
                TWoken Woken;
                TakeIdle(*Job, Tuning::WorkerWakes, Woken);
                Guard.unlock();
                Joins.fetch_add(1, std::memory_order_relaxed);
                WakeAll(Woken);
                TJob* const Fairer = RunBandsWhileFair(*Job, Guard);
                if (!Guard.owns_lock()) {
                    Guard.lock();
                }
                if (--Job->Helpers == 0) {
                    // The caller may be waiting for this band's end; the count it waits on is
                    // the pool's, as the job may be gone once the lock is released.
                    FLeft.fetch_add(1, std::memory_order_relaxed);
                    Guard.unlock();
                    FLeft.notify_all();
                    Guard.lock();
                }
                Job = Fairer != nullptr ? Fairer : JobWantingHelp();
            }
            FIdle.push_back(&Seat);
        }
    }

    // A worker's bands of Job until none is left, or until another job has at least two helpers
    // fewer than this one and wants more: then answers that job, with the lock held, for the
    // worker to move over to. So a caller that comes while another's job has every worker gets
    // its share of them one band later, not once that whole job is done.
    TJob* RunBandsWhileFair(TJob& Job, std::unique_lock<std::mutex>& Guard) {
        const TInBand Marked;
        for (int Band = Job.NextBand.fetch_add(1); Band < Job.Bands;
             Band = Job.NextBand.fetch_add(1)) {
            RunBand(Job, Band);
            if (FJobCount.load(std::memory_order_relaxed) > 1) {
                Guard.lock();
                TJob* const Other = JobWantingHelp();
                if (Other != nullptr && Other != &Job && Other->Helpers + 1 < Job.Helpers) {
                    return Other;
                }
                Guard.unlock();
            }
        }
        return nullptr;
    }

    std::mutex FLock;
    // Counts the jobs whose last worker has left, for their callers to wait on.
    std::atomic<unsigned> FLeft{0};
    std::vector<TJob*> FJobs;
    // How many jobs there are, for a worker to look at without the lock.
    std::atomic<int> FJobCount{0};
    std::vector<TSeat*> FIdle;
    int FStarted = 0;
};

// The pool is made by the first job that wants workers and never destroyed (see ShareOutBands);
// a child made by fork() after that has none.
std::atomic<bool> ForkedFromWorkers{false};

TWorkerPool& ThePool() {
    static TWorkerPool* const Made = [] {
        pthread_atfork(nullptr, nullptr, [] { ForkedFromWorkers.store(true); });
        return new TWorkerPool;
    }();
    return *Made;
}

// Never destroyed either: a turn may still look for it while exit() destroys what is static.
std::atomic<std::shared_ptr<const TBandRunner>>& Lent() {
    static auto* const Runner = new std::atomic<std::shared_ptr<const TBandRunner>>;
    return *Runner;
}

// A host's runner with the core's bands: each band's failure kept, and given back to the
// caller once the runner has returned.
void RunLent(const TBandRunner& Runner, int Bands, int Threads, TBandRoutine Routine,
             void* Context) {
    struct TGuarded {
        TBandRoutine Routine;
        void* Context;
        std::mutex Lock;
        std::exception_ptr Failure;
    } Guarded{Routine, Context, {}, {}};
    Runner(
        Bands, Threads,
        [](void* Of, int Band) {
            auto& Job = *static_cast<TGuarded*>(Of);
            const TInBand Marked;
            try {
                Job.Routine(Job.Context, Band);
            } catch (...) {
                const std::lock_guard Guard(Job.Lock);
                if (!Job.Failure) {
                    Job.Failure = std::current_exception();
                }
            }
        },
        &Guarded);
    if (Guarded.Failure) {
        std::rethrow_exception(Guarded.Failure);
    }
}

} // namespace

std::uint64_t WorkerJoins() {
    return Joins.load(std::memory_order_relaxed);
}

std::int64_t WakeNanoseconds() {
    return Wake.load(std::memory_order_relaxed);
}

std::int64_t WakeNotedAt() {
    return WakeAt.load(std::memory_order_relaxed);
}

void LendBandRunner(TBandRunner Runner) {
    Lent().store(Runner ? std::make_shared<const TBandRunner>(std::move(Runner)) : nullptr);
}

void ShareOutBands(int Bands, int Threads, TBandRoutine Routine, void* Context) {
    if (Bands <= 0) {
        return;
    }
    if (Threads <= 1 || Bands == 1 || InBand) {
        RunAlone(Bands, Routine, Context);
        return;
    }
    if (const std::shared_ptr<const TBandRunner> Runner = Lent().load()) {
        RunLent(*Runner, Bands, std::min({Threads, MostThreads, Bands}), Routine, Context);
        return;
    }
    if (ForkedFromWorkers.load(std::memory_order_relaxed)) {
        RunAlone(Bands, Routine, Context);
        return;
    }
    ThePool().Run(Bands, Threads, Routine, Context);
}

} // namespace RotImg
