// SPDX-License-Identifier: MIT
#include "rastercore/Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace RotImg {
namespace {

std::atomic<std::uint64_t> Joins{0};

void RunAlone(int Bands, TBandRoutine Routine, void* Context) {
    for (int Band = 0; Band < Bands; ++Band) {
        Routine(Context, Band);
    }
}

// The workers the process keeps, and the one job of bands they may be helping with. Each worker
// sleeps on a word of its own, and is invited by setting it. On a virtual machine waking a
// sleeping thread costs the waker about 10 us and the thread 20-35 us to run: woken one after
// another, fifteen workers took longer than a quarter turn of a million pixels does alone, and
// woken all by the caller they cost it 140 us. So the caller invites two and each worker that
// takes up an invitation invites two more, while bands are left: the job reaches fifteen threads
// in three rounds of wakes. Bands are taken from one shared count. Once no band is left the caller
// shuts every worker out of the job, taking back the invitations not yet taken up and waiting only
// for the workers still running a band: a job never waits for a worker the system has not run yet,
// and none comes late into the next job.
class TWorkerPool {
public:
    ~TWorkerPool() {
        for (const std::unique_ptr<TWorker>& Worker : FWorkers) {
            Worker->State.store(Stop);
            Worker->State.notify_all();
        }
        for (const std::unique_ptr<TWorker>& Worker : FWorkers) {
            Worker->Thread.join();
        }
    }

    void Run(int Bands, int Threads, TBandRoutine Routine, void* Context) {
        // A band that shares out bands of its own finds the pool held too, and runs them alone.
        if (FBusy.exchange(true, std::memory_order_acquire)) {
            RunAlone(Bands, Routine, Context);
            return;
        }
        struct TRelease {
            std::atomic<bool>& Busy;
            ~TRelease() { Busy.store(false, std::memory_order_release); }
        } const Release{FBusy};
        FRoutine = Routine;
        FContext = Context;
        FBands = Bands;
        FNextBand.store(0);
        FFailure = nullptr;
        FHelpers = StartWorkers(std::min(Threads, MostThreads) - 1);
        FNextInvite.store(0);
        Invite(CallerInvites);
        RunBands();
        // Each worker is shut out of the job, its invitation taken back if it has not taken it
        // up, or once its last band has ended; an invitation sent to a worker already shut out
        // is dropped. Then the workers are idle again, ready for the next job.
        for (int Index = 0; Index < FHelpers; ++Index) {
            std::atomic<int>& State = FWorkers[static_cast<std::size_t>(Index)]->State;
            for (int Seen = State.load(); Seen != Shut;) {
                if (Seen == Running) {
                    State.wait(Running);
                    Seen = State.load();
                } else {
                    State.compare_exchange_strong(Seen, Shut);
                }
            }
        }
        for (int Index = 0; Index < FHelpers; ++Index) {
            FWorkers[static_cast<std::size_t>(Index)]->State.store(Idle);
        }
        FRoutine = nullptr;
        FContext = nullptr;
        // A band that failed on any thread fails the job here, once no band of it still runs.
        if (std::exception_ptr Failure = std::exchange(FFailure, nullptr)) {
            std::rethrow_exception(Failure);
        }
    }

private:
    enum : int { Idle, Invited, Running, Shut, Stop };
    static constexpr int CallerInvites = 2;
    static constexpr int WorkerInvites = 2;

    struct TWorker {
        std::atomic<int> State{Idle};
        std::thread Thread;
    };

    // Up to Helpers workers, started the first time they are wanted; answers how many there are.
    int StartWorkers(int Helpers) {
        FWorkers.reserve(static_cast<std::size_t>(std::max(Helpers, 0)));
        while (static_cast<int>(FWorkers.size()) < Helpers) {
            auto Worker = std::make_unique<TWorker>();
            try {
                Worker->Thread = std::thread([this, Seat = Worker.get()] { Work(*Seat); });
            } catch (const std::system_error&) {
                // The system starts no more threads now: those there are share the bands.
                break;
            }
            FWorkers.push_back(std::move(Worker));
        }
        return std::min(Helpers, static_cast<int>(FWorkers.size()));
    }

    // The next Count workers not yet invited to this job, while bands are left to claim.
    void Invite(int Count) {
        for (int Invitation = 0; Invitation < Count && FNextBand.load() < FBands; ++Invitation) {
            const int Index = FNextInvite.fetch_add(1);
            if (Index >= FHelpers) {
                return;
            }
            std::atomic<int>& State = FWorkers[static_cast<std::size_t>(Index)]->State;
            int Seen = Idle;
            if (State.compare_exchange_strong(Seen, Invited)) {
                State.notify_all();
            }
        }
    }

    // Bands until none is left to claim.
    void RunBands() {
        for (int Band = FNextBand.fetch_add(1); Band < FBands; Band = FNextBand.fetch_add(1)) {
            try {
                FRoutine(FContext, Band);
            } catch (...) {
                const std::lock_guard Guard(FFailureLock);
                if (FFailure == nullptr) {
                    FFailure = std::current_exception();
                }
            }
        }
    }

    void Work(TWorker& Seat) {
        for (;;) {
            int Seen = Seat.State.load();
            if (Seen == Idle || Seen == Shut) {
                Seat.State.wait(Seen);
                continue;
            }
            if (Seen == Stop) {
                return;
            }
            // Invited, unless the caller takes the invitation back first.
            if (!Seat.State.compare_exchange_strong(Seen, Running)) {
                continue;
            }
            Joins.fetch_add(1, std::memory_order_relaxed);
            Invite(WorkerInvites);
            RunBands();
            Seat.State.store(Shut);
            // The caller may be waiting for this band's end.
            Seat.State.notify_all();
        }
    }

    // Set by the caller whose job has the workers; another caller finding it set runs alone.
    std::atomic<bool> FBusy{false};
    std::vector<std::unique_ptr<TWorker>> FWorkers;
    // The job: written before the first invitation, read by the workers it reaches.
    TBandRoutine FRoutine = nullptr;
    void* FContext = nullptr;
    int FBands = 0;
    int FHelpers = 0;
    std::atomic<int> FNextBand{0};
    std::atomic<int> FNextInvite{0};
    std::mutex FFailureLock;
    std::exception_ptr FFailure;
};

} // namespace

std::uint64_t WorkerJoins() {
    return Joins.load(std::memory_order_relaxed);
}

void ShareOutBands(int Bands, int Threads, TBandRoutine Routine, void* Context) {
    if (Bands <= 0) {
        return;
    }
    if (Threads <= 1 || Bands == 1) {
        RunAlone(Bands, Routine, Context);
        return;
    }
    static TWorkerPool Pool;
    Pool.Run(Bands, std::min(Threads, Bands), Routine, Context);
}

} // namespace RotImg
