// SPDX-License-Identifier: MIT
// The workers at the edges of a process: exit() while turns run, a child made by fork(), a
// first caller pinned to one CPU. Each case runs in a fresh process of its own (a death test
// that executes this program again), which must end with status 0 and within its alarm: a hang
// or a crash is a failure, and so is a report of the thread sanitizer.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "rastercore/RotatePixels.h"
#include "rastercore/Workers.h"
#include "rastercore/tests/CpusOfThisThread.h"

using namespace RotImg;

namespace {

constexpr std::uint32_t Felt = 0xFF008080u;

[[noreturn]] void Fail(int Status, const char* What) {
    std::fprintf(stderr, "%s\n", What);
    std::fflush(stderr);
    std::_Exit(Status);
}

// A W x H picture of distinct pixels and its turn, on Threads threads; answers whether the turn
// matches the same turn on the calling thread alone.
bool TurnsAsOneThreadDoes(int W, int H, long double Angle, int Threads) {
    std::vector<std::uint32_t> Picture(static_cast<std::size_t>(W) * H);
    for (std::size_t At = 0; At < Picture.size(); ++At) {
        Picture[At] = static_cast<std::uint32_t>(At * 2654435761u) | 0xFF000000u;
    }
    const TRasterSize Size = RotatedSize(W, H, Angle);
    std::vector<std::uint32_t> Shared(static_cast<std::size_t>(Size.Width) * Size.Height);
    std::vector<std::uint32_t> Alone(Shared.size());
    TRenderPaths Paths;
    Paths.Threads = Threads;
    RotatePixels({Picture.data(), W, W, H}, Angle, Felt,
                 {Shared.data(), Size.Width, Size.Width, Size.Height}, Paths);
    Paths.Threads = 1;
    RotatePixels({Picture.data(), W, W, H}, Angle, Felt,
                 {Alone.data(), Size.Width, Size.Width, Size.Height}, Paths);
    return Shared == Alone;
}

// A job whose bands wait, so that workers are sure to join it; answers how many threads ran it.
int JobOnWorkers(int Bands, int Threads) {
    std::mutex Lock;
    std::set<std::thread::id> Ran;
    auto Band = [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::lock_guard Guard(Lock);
        Ran.insert(std::this_thread::get_id());
    };
    ShareOutBands(Bands, Threads, Band);
    return static_cast<int>(Ran.size());
}

// A thread of its own that shares out bands of a millisecond without end, telling InBand once
// a band runs: a job always in flight on the workers.
void ShareBandsForever(std::atomic<bool>& InBand) {
    std::thread([&InBand] {
        auto Band = [&InBand](int) {
            InBand = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        for (;;) {
            ShareOutBands(16, 4, Band);
        }
    }).detach();
}

class WorkersInAProcess : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// exit() from main while other threads turn large pictures on the workers, at the moment a
// turn has started and after several have ended: the process ends at once with its status.
TEST_F(WorkersInAProcess, ExitWhileOtherThreadsTurnEndsTheProcessWithItsStatus) {
    for (const int TurnsFirst : {0, 3}) {
        EXPECT_EXIT(
            {
                alarm(60);
                std::atomic<int> Turns{0};
                std::atomic<bool> InBand{false};
                for (int Turner = 0; Turner < 2; ++Turner) {
                    std::thread([&] {
                        for (;;) {
                            TurnsAsOneThreadDoes(1200, 1100, 33.3L, 4);
                            Turns.fetch_add(1);
                        }
                    }).detach();
                }
                ShareBandsForever(InBand);
                while (!InBand || Turns.load() < TurnsFirst) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                std::exit(7);
            },
            testing::ExitedWithCode(7), "")
            << "after " << TurnsFirst << " whole turns";
    }
}

struct ForkCase {
    const char* Name;
    bool TurnInChild;
    bool TurningAtFork; // another thread of the parent in a turn as fork() is called
};
void PrintTo(const ForkCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ForkedChild : public testing::TestWithParam<ForkCase> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A process that has run jobs on its workers forks; the child turns or not, then calls exit(),
// and must end with its own status within its alarm. The parent turns on after it.
TEST_P(ForkedChild, TurnsAndExitsWithItsStatus) {
    const ForkCase Case = GetParam();
    EXPECT_EXIT(
        {
            alarm(60);
            if (JobOnWorkers(24, 4) < 2) {
                Fail(3, "no worker joined the parent's first job");
            }
            std::atomic<bool> InBand{false};
            if (Case.TurningAtFork) {
                ShareBandsForever(InBand);
                while (!InBand) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            const pid_t Child = fork();
            if (Child < 0) {
                Fail(4, "fork failed");
            }
            if (Child == 0) {
                alarm(30);
                if (Case.TurnInChild && (!TurnsAsOneThreadDoes(900, 700, 30.0L, 4) ||
                                         !TurnsAsOneThreadDoes(700, 900, 90.0L, 0))) {
                    Fail(5, "the child's turn differs from the turn on one thread");
                }
                std::exit(11);
            }
            int Status = 0;
            if (waitpid(Child, &Status, 0) != Child) {
                Fail(6, "waitpid failed");
            }
            if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 11) {
                std::fprintf(stderr, "child ended with status %d, signal %d\n",
                             WIFEXITED(Status) ? WEXITSTATUS(Status) : -1,
                             WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
                Fail(8, "the child did not exit with its status");
            }
            if (!TurnsAsOneThreadDoes(900, 700, 30.0L, 4)) {
                Fail(9, "the parent's turn after the fork differs");
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ForkedChild,
                         testing::Values(ForkCase{"exits_without_turning", false, false},
                                         ForkCase{"turns_then_exits", true, false},
                                         ForkCase{"forked_while_the_parent_turns", true, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The first thread to need the workers is pinned to one CPU: its own bands run there, and the
// workers, then and in every later job, may run on every CPU the process has.
TEST_F(WorkersInAProcess, APinnedFirstCallerKeepsItsCpuAndLeavesTheWorkersTheProcesss) {
    const std::vector<int> Allowed = CpusOfThisThread();
    if (Allowed.size() < 2) {
        GTEST_SKIP() << "the process may run on one CPU only";
    }
    EXPECT_EXIT(
        {
            alarm(60);
            const int Pinned = Allowed.back();
            for (int Job = 0; Job < 2; ++Job) {
                std::mutex Lock;
                std::set<int> CallerCpus;
                std::set<std::size_t> WorkerCpuCounts;
                int WorkerBands = 0;
                std::thread Caller([&] {
                    if (Job == 0) {
                        cpu_set_t One;
                        CPU_ZERO(&One);
                        CPU_SET(Pinned, &One);
                        if (sched_setaffinity(0, sizeof One, &One) != 0) {
                            Fail(3, "could not pin the caller");
                        }
                    }
                    const std::thread::id Self = std::this_thread::get_id();
                    auto Band = [&](int) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        const std::lock_guard Guard(Lock);
                        if (std::this_thread::get_id() == Self) {
                            CallerCpus.insert(sched_getcpu());
                        } else {
                            ++WorkerBands;
                            WorkerCpuCounts.insert(CpusOfThisThread().size());
                        }
                    };
                    ShareOutBands(32, 4, Band);
                });
                Caller.join();
                if (WorkerBands == 0) {
                    Fail(4, "no worker joined the job");
                }
                if (Job == 0 && CallerCpus != std::set<int>{Pinned}) {
                    Fail(5, "the pinned caller's bands ran elsewhere");
                }
                if (WorkerCpuCounts != std::set<std::size_t>{Allowed.size()}) {
                    std::fprintf(stderr, "job %d: a worker may run on %zu of %zu CPUs\n", Job,
                                 *WorkerCpuCounts.begin(), Allowed.size());
                    Fail(6, "a worker does not have the process's CPUs");
                }
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
