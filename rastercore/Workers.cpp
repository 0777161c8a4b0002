// SPDX-License-Identifier: MIT
#include "rastercore/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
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

// The workers the process keeps, and the one job of bands they may be helping with. Every
// claim of a band and every band's end is counted under one lock, so once the caller has
// seen its last band end no worker still holds its job.
class TWorkerPool {
public:
    ~TWorkerPool() {
        {
            const std::lock_guard Lock(FLock);
            FStop = true;
        }
        FJobOpen.notify_all();
        for (std::thread& Worker : FWorkers) {
            Worker.join();
        }
    }

    void Run(int Bands, int Threads, TBandRoutine Routine, void* Context) {
        std::unique_lock Lock(FLock);
        if (FBusy || FStop) {
            Lock.unlock();
            RunAlone(Bands, Routine, Context);
            return;
        }
        FBusy = true;
        const int Helpers = std::min(Threads, MostThreads) - 1;
        Lock.unlock();
        // Only the caller that holds the pool adds workers, so FWorkers changes under no one.
        StartWorkers(Helpers);
        Lock.lock();
        FRoutine = Routine;
        FContext = Context;
        FBands = Bands;
        FNextBand = 0;
        FBandsDone = 0;
        FSeats = Helpers;
        Lock.unlock();
        // One worker is woken; each that joins wakes the next while bands are left, so this
        // thread pays for one wake and is at its own bands at once.
        FJobOpen.notify_one();
        Lock.lock();
        RunBands(Lock);
        FJobDone.wait(Lock, [this] { return FBandsDone == FBands; });
        FRoutine = nullptr;
        FContext = nullptr;
        FBusy = false;
        // A band that failed on any thread fails the job here, once no band of it still runs.
        if (std::exception_ptr Failure = std::exchange(FFailure, nullptr)) {
            std::rethrow_exception(Failure);
        }
    }

private:
    void StartWorkers(int Helpers) {
        while (static_cast<int>(FWorkers.size()) < Helpers) {
            try {
                FWorkers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // The system starts no more threads now: those there are share the bands.
                return;
            }
        }
    }

    bool HasOpenSeat() const { return FRoutine != nullptr && FNextBand < FBands && FSeats > 0; }

    // Bands until none is left to claim; Lock is held on entry and on return.
    void RunBands(std::unique_lock<std::mutex>& Lock) {
        while (FNextBand < FBands) {
            const int Band = FNextBand++;
            const TBandRoutine Routine = FRoutine;
            void* const Context = FContext;
            Lock.unlock();
            std::exception_ptr Failure;
            try {
                Routine(Context, Band);
            } catch (...) {
                Failure = std::current_exception();
            }
            Lock.lock();
            if (Failure != nullptr && FFailure == nullptr) {
                FFailure = Failure;
            }
            if (++FBandsDone == FBands) {
                FJobDone.notify_one();
            }
        }
    }

    void Work() {
        std::unique_lock Lock(FLock);
        for (;;) {
            FJobOpen.wait(Lock, [this] { return FStop || HasOpenSeat(); });
            if (FStop) {
                return;
            }
            --FSeats;
            Joins.fetch_add(1, std::memory_order_relaxed);
            if (FSeats > 0 && FBands - FNextBand > 1) {
                FJobOpen.notify_one();
            }
            RunBands(Lock);
        }
    }

    std::mutex FLock;
    std::condition_variable FJobOpen;
    std::condition_variable FJobDone;
    std::vector<std::thread> FWorkers;
    bool FBusy = false;
    bool FStop = false;
    TBandRoutine FRoutine = nullptr;
    void* FContext = nullptr;
    int FBands = 0;
    int FNextBand = 0;
    int FBandsDone = 0;
    int FSeats = 0; // workers that may still join the open job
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
