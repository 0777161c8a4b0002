// SPDX-License-Identifier: MIT
// The workers the renderer shares its bands of rows out to: every band runs once, on no more
// threads than asked for, whoever else is using the workers at the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rastercore/Workers.h"

using RotImg::ShareOutBands;

namespace {

// What one job saw: how often each band ran, and on which threads.
struct TJobRecord {
    explicit TJobRecord(int Bands) : Runs(static_cast<std::size_t>(Bands)) {}
    std::vector<std::atomic<int>> Runs;
    std::mutex Lock;
    std::set<std::thread::id> Threads;

    void Ran(int Band) {
        Runs[static_cast<std::size_t>(Band)].fetch_add(1);
        const std::lock_guard Guard(Lock);
        Threads.insert(std::this_thread::get_id());
    }
    bool EveryBandRanOnce() const {
        return std::all_of(Runs.begin(), Runs.end(), [](const auto& Count) { return Count == 1; });
    }
};

struct ShareCase {
    const char* Name;
    int Bands;
    int Threads;
};
void PrintTo(const ShareCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SharedBands : public testing::TestWithParam<ShareCase> {};

TEST_P(SharedBands, RunEveryBandOnceOnNoMoreThreadsThanAskedFor) {
    const ShareCase Case = GetParam();
    // Bands long enough for the workers to join in, and many jobs so that a worker still
    // leaving one meets the next.
    for (int Job = 0; Job < 40; ++Job) {
        TJobRecord Record(Case.Bands);
        auto Band = [&](int Index) {
            Record.Ran(Index);
            std::this_thread::sleep_for(std::chrono::microseconds(Index % 3 == 0 ? 200 : 0));
        };
        ShareOutBands(Case.Bands, Case.Threads, Band);
        ASSERT_TRUE(Record.EveryBandRanOnce()) << "job " << Job;
        EXPECT_LE(static_cast<int>(Record.Threads.size()),
                  std::clamp(Case.Threads, 1, std::max(Case.Bands, 1)))
            << "job " << Job;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, SharedBands,
    testing::Values(ShareCase{"no_bands", 0, 4}, ShareCase{"one_band_on_eight_threads", 1, 8},
                    ShareCase{"more_bands_than_threads", 37, 5},
                    ShareCase{"fewer_bands_than_threads", 3, 12},
                    ShareCase{"one_thread_asked_for", 9, 1}, ShareCase{"no_thread_asked_for", 9, 0},
                    ShareCase{"far_more_threads_than_anyone_needs", 600, 100000}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SharedBands, ShareTheWorkWhenTheBandsTakeLongEnough) {
    // Each band waits, up to a second, for the other to be running beside it: only two threads
    // at once see both running, and a lone thread fails the test instead of hanging it.
    std::atomic<int> Running{0};
    std::atomic<bool> Together{false};
    auto Band = [&](int) {
        Running.fetch_add(1);
        for (int Wait = 0; Wait < 1000 && !Together; ++Wait) {
            if (Running.load() == 2) {
                Together = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Running.fetch_sub(1);
    };
    ShareOutBands(2, 2, Band);
    EXPECT_TRUE(Together) << "the second band never ran beside the first";
}

TEST(SharedBands, CallersAtTheSameTimeEachRunEveryBandOfTheirOwn) {
    constexpr int Callers = 6;
    constexpr int Bands = 50;
    std::vector<std::unique_ptr<TJobRecord>> Records;
    for (int Caller = 0; Caller < Callers; ++Caller) {
        Records.push_back(std::make_unique<TJobRecord>(Bands * 20));
    }
    std::vector<std::thread> Threads;
    for (int Caller = 0; Caller < Callers; ++Caller) {
        Threads.emplace_back([&, Caller] {
            for (int Job = 0; Job < 20; ++Job) {
                auto Band = [&](int Index) { Records[Caller]->Ran(Job * Bands + Index); };
                ShareOutBands(Bands, 4, Band);
            }
        });
    }
    for (std::thread& Thread : Threads) {
        Thread.join();
    }
    for (int Caller = 0; Caller < Callers; ++Caller) {
        EXPECT_TRUE(Records[Caller]->EveryBandRanOnce()) << "caller " << Caller;
    }
}

TEST(SharedBands, ACallerComingWhileAnotherJobHasTheWorkersGetsAShareBeforeThatJobEnds) {
    // The first job keeps its workers busy for about half a second; the second comes once they
    // are in it, and each of its two bands waits, up to a quarter of that, for the other to be
    // running beside it: only a worker leaving the first job can run it.
    std::atomic<int> FirstRunning{0};
    std::atomic<bool> FirstEnded{false};
    std::thread First([&] {
        auto Band = [&](int) {
            FirstRunning.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            FirstRunning.fetch_sub(1);
        };
        ShareOutBands(300, 3, Band);
        FirstEnded = true;
    });
    while (FirstRunning.load() < 3) {
        std::this_thread::yield();
    }
    std::atomic<int> Running{0};
    std::atomic<bool> Together{false};
    auto Band = [&](int) {
        Running.fetch_add(1);
        for (int Wait = 0; Wait < 125 && !Together; ++Wait) {
            if (Running.load() == 2) {
                Together = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Running.fetch_sub(1);
    };
    ShareOutBands(2, 2, Band);
    const bool FirstStillRan = !FirstEnded;
    First.join();
    EXPECT_TRUE(Together) << "the second caller ran alone while the first job had the workers";
    EXPECT_TRUE(FirstStillRan) << "the first job ended too soon to tell";
}

TEST(SharedBands, ABandThatSharesOutBandsOfItsOwnRunsThemAlone) {
    TJobRecord Outer(8);
    std::atomic<int> InnerRuns{0};
    auto Band = [&](int Index) {
        Outer.Ran(Index);
        auto Inner = [&](int) { InnerRuns.fetch_add(1); };
        ShareOutBands(5, 3, Inner);
    };
    ShareOutBands(8, 4, Band);
    EXPECT_TRUE(Outer.EveryBandRanOnce());
    EXPECT_EQ(InnerRuns.load(), 8 * 5);
}

TEST(SharedBands, AFailingBandFailsTheJobOnceEveryOtherBandHasEnded) {
    for (const int Failing : {0, 5, 11}) {
        std::atomic<int> Running{0};
        auto Band = [&](int Index) {
            Running.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            Running.fetch_sub(1);
            if (Index == Failing) {
                throw std::runtime_error("no memory for the band");
            }
        };
        EXPECT_THROW(ShareOutBands(12, 4, Band), std::runtime_error) << "band " << Failing;
        EXPECT_EQ(Running.load(), 0) << "a band still ran when the failure came back";
        // The workers are free for the next job.
        TJobRecord Next(7);
        auto NextBand = [&](int Index) { Next.Ran(Index); };
        ShareOutBands(7, 4, NextBand);
        EXPECT_TRUE(Next.EveryBandRanOnce());
    }
}

} // namespace
