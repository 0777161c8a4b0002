// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rastercore/Threads.h"
#include "rastercore/Tuning.h"
#include "rastercore/Workers.h"
#include "rastercore/tests/CpusOfThisThread.h"

using namespace RotImg;

namespace {

// A CPU set narrowed on a thread of its own is seen by the count taken on that thread, each
// time, so the renderer follows a taskset or a cpuset changed while the program runs.
TEST(AllowedThreadsTest, FollowsTheAffinityOfTheCallingThreadAsItChanges) {
    const std::vector<int> Allowed = CpusOfThisThread();
    ASSERT_FALSE(Allowed.empty());
    const int Before = AllowedThreads();
    ASSERT_GE(Before, 1);

    // The last entry widens the mask back to the full set, so a count that could only shrink would
    // fail. On a machine with one CPU the entry 2 is skipped.
    std::vector<std::size_t> Narrowings = {1, 2, Allowed.size()};
    // Process id 0 in sched_setaffinity means the calling thread, so the narrowing stays on this
    // thread. The lambda borrows locals by reference, which holds because the thread is joined
    // before they go away.
    std::thread Narrowed([&] {
        for (const std::size_t Keep : Narrowings) {
            if (Keep > Allowed.size()) {
                continue;
            }
            cpu_set_t Set;
            CPU_ZERO(&Set);
            for (std::size_t At = 0; At < Keep; ++At) {
                CPU_SET(Allowed[At], &Set);
            }
            // A failed ASSERT returns from the lambda alone; the join and the final check still
            // run.
            ASSERT_EQ(sched_setaffinity(0, sizeof Set, &Set), 0);
            // A container's quota may hold the count below the mask; never above it.
            EXPECT_EQ(AllowedThreads(), std::min(static_cast<int>(Keep), Before))
                << "after narrowing to " << Keep << " of " << Allowed.size() << " CPUs";
        }
    });
    Narrowed.join();
    EXPECT_EQ(AllowedThreads(), Before) << "the test's own thread kept its CPUs";
}

struct TQuotaCase {
    const char* Name;
    const char* ProcSelfCgroup;
    std::vector<std::pair<std::string, std::string>> CpuMaxFiles; // cgroup folder, cpu.max text
    int Cpus;
    // Further files by their path under the root: a cgroup v1 "cpu" hierarchy's.
    std::vector<std::pair<std::string, std::string>> OtherFiles = {};
    friend void PrintTo(const TQuotaCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class QuotaCpusTest : public ::testing::TestWithParam<TQuotaCase> {
protected:
    void SetUp() override {
        Root = std::filesystem::path(::testing::TempDir()) /
               ("cgroup-" + std::string(GetParam().Name) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root / "app.slice/card.scope");
        for (const auto& [Folder, Text] : GetParam().CpuMaxFiles) {
            std::ofstream(Root / Folder / "cpu.max") << Text;
        }
        for (const auto& [File, Text] : GetParam().OtherFiles) {
            std::filesystem::create_directories((Root / File).parent_path());
            std::ofstream(Root / File) << Text;
        }
    }
    void TearDown() override { std::filesystem::remove_all(Root); }
    std::filesystem::path Root;
};

TEST_P(QuotaCpusTest, GrantsTheTightestQuotaInWholeCpus) {
    EXPECT_EQ(QuotaCpus(Root, GetParam().ProcSelfCgroup), GetParam().Cpus);
}

// The 0:: line is the cgroup v2 entry. The v1 line before it checks that the search goes on past
// the first line.
constexpr const char* InScope = "1:cpu:/\n0::/app.slice/card.scope\n";

INSTANTIATE_TEST_SUITE_P(
    CpuMaxFiles, QuotaCpusTest,
    ::testing::Values(
        TQuotaCase{"no_file_means_no_quota", InScope, {}, 0},
        TQuotaCase{"max_means_no_quota", InScope, {{"app.slice/card.scope", "max 100000\n"}}, 0},
        TQuotaCase{"two_whole_cpus", InScope, {{"app.slice/card.scope", "200000 100000\n"}}, 2},
        TQuotaCase{"one_and_a_half_cpus_round_up",
                   InScope,
                   {{"app.slice/card.scope", "150000 100000\n"}},
                   2},
        TQuotaCase{"half_a_cpu_is_one", InScope, {{"app.slice/card.scope", "50000 100000\n"}}, 1},
        TQuotaCase{"a_parents_quota_binds_the_child",
                   InScope,
                   {{"app.slice", "300000 100000\n"}, {"app.slice/card.scope", "max 100000\n"}},
                   3},
        TQuotaCase{"the_tighter_of_parent_and_child",
                   InScope,
                   {{"app.slice", "200000 100000\n"}, {"app.slice/card.scope", "400000 100000\n"}},
                   2},
        TQuotaCase{"the_namespace_root_counts", "0::/\n", {{"", "400000 100000\n"}}, 4},
        TQuotaCase{"unreadable_text_is_no_quota",
                   InScope,
                   {{"app.slice/card.scope", "lots of cpus\n"}},
                   0},
        TQuotaCase{
            "a_zero_period_is_no_quota", InScope, {{"app.slice/card.scope", "100000 0\n"}}, 0},
        TQuotaCase{"cgroup_v1_quota_and_period",
                   "4:cpu,cpuacct:/app.slice\n",
                   {},
                   2,
                   {{"cpu,cpuacct/app.slice/cpu.cfs_quota_us", "150000\n"},
                    {"cpu,cpuacct/app.slice/cpu.cfs_period_us", "100000\n"}}},
        TQuotaCase{"cgroup_v1_minus_one_is_no_quota",
                   "4:cpu:/app.slice\n",
                   {},
                   0,
                   {{"cpu/app.slice/cpu.cfs_quota_us", "-1\n"},
                    {"cpu/app.slice/cpu.cfs_period_us", "100000\n"}}},
        TQuotaCase{"cgroup_v1_container_sees_its_own_cgroup_as_the_root",
                   "4:cpu,cpuacct:/docker/4b1d\n",
                   {},
                   3,
                   {{"cpu/cpu.cfs_quota_us", "300000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}},
        TQuotaCase{"the_tighter_of_cgroup_v1_and_v2",
                   "1:cpu:/app.slice\n0::/app.slice/card.scope\n",
                   {{"app.slice/card.scope", "400000 100000\n"}},
                   2,
                   {{"cpu/app.slice/cpu.cfs_quota_us", "200000\n"},
                    {"cpu/app.slice/cpu.cfs_period_us", "100000\n"}}},
        TQuotaCase{"cpuacct_alone_is_no_cpu_hierarchy",
                   "1:cpuacct:/app.slice\n",
                   {{"app.slice", "100000 100000\n"}},
                   0,
                   {{"cpu/app.slice/cpu.cfs_quota_us", "100000\n"},
                    {"cpu/app.slice/cpu.cfs_period_us", "100000\n"}}}),
    [](const ::testing::TestParamInfo<TQuotaCase>& Info) { return Info.param.Name; });

// A few jobs of waiting bands, so that the workers have been woken and their wake measured
// just now.
void WakeTheWorkers() {
    auto Band = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    for (int Job = 0; Job == 0 || (Job < 4 && WakeNanoseconds() == 0); ++Job) {
        ShareOutBands(8, 3, Band);
    }
}

void NoteTurns(TTurnCosts Kind, std::int64_t Pixels, int Threads, std::int64_t Nanoseconds) {
    for (int Turn = 0; Turn < 60; ++Turn) {
        NoteTurnTime(Kind, Pixels, Threads, Nanoseconds);
    }
}

// How often each count of threads is chosen over many automatic turns of one size, each turn
// taking OneThread nanoseconds on one thread and Several on more, as noted after it. With
// Asked, another caller's turn on that count, as fast as one thread, comes after each.
std::vector<int> Choices(TTurnCosts Kind, std::int64_t Pixels, int Turns, std::int64_t OneThread,
                         std::int64_t Several, int Asked = 0) {
    std::vector<int> Count(static_cast<std::size_t>(MostThreads) + 1);
    for (int Turn = 0; Turn < Turns; ++Turn) {
        const int Threads = ThreadsForTurn(Kind, Pixels, 0, 1000);
        ++Count[static_cast<std::size_t>(Threads)];
        NoteTurnTime(Kind, Pixels, Threads, Threads > 1 ? Several : OneThread);
        if (Asked > 0) {
            NoteTurnTime(Kind, Pixels, Asked, OneThread);
        }
    }
    return Count;
}

// An asked count is an upper bound: no more threads than bands, nor than the one-thread turn's
// time holds wakes of a worker.
TEST(ThreadsForTurnTest, AnAskedCountIsBoundByTheBandsAndByWhatTheyAreWorth) {
    WakeTheWorkers();
    ASSERT_GT(WakeNanoseconds(), 0) << "no worker was ever woken";
    constexpr std::int64_t Pixels = 3'000'000;
    // Nothing measured yet at this size or kind: the caller's count, within the bands.
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 8, 1000), 8);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 8, 3), 3);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 1, 1000), 1);
    // A turn lasting a thousand wakes: the caller's count.
    NoteTurns(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 1, WakeNanoseconds() * 1000);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 8, 1000), 8);
    // Three wakes and a half: three threads. The half keeps the figure off the edge between
    // three and two, which the cost's whole femtoseconds a pixel and a late worker's wake move.
    NoteTurns(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 1, WakeNanoseconds() * 7 / 2);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 8, 1000), 3);
    // Far shorter than one wake: one thread, whatever is asked.
    NoteTurns(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 1, 1);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 8, 1000), 1);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::RowCopies, false}, Pixels, 0, 1000), 1);
}

// Several threads, for the automatic choice, are all allowed but no more than the bands worth
// starting; the turns another caller asks on some other count leave that choice's figures be.
TEST(ThreadsForTurnTest, TheAutomaticChoiceWeighsTheThreadsWorthStartingAgainstOne) {
    if (AllowedThreads() < 4) {
        GTEST_SKIP() << "fewer than four CPUs";
    }
    WakeTheWorkers();
    const TTurnCosts Kind{TTurnKind::Transposes, false};
    constexpr std::int64_t Pixels = 7'000'000;
    // A one-thread turn of three wakes and a half.
    NoteTurns(Kind, Pixels, 1, WakeNanoseconds() * 7 / 2);
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 0, 1000), 3);

    // Three threads slower than one, while another caller's turns on four are fast: one thread.
    const std::int64_t OneThread = WakeNanoseconds() * 7 / 2;
    const std::vector<int> Chosen = Choices(Kind, Pixels, 600, OneThread, OneThread * 2, 4);
    EXPECT_GT(Chosen[1], 540);
    EXPECT_EQ(Chosen[1] + Chosen[3], 600);
}

// Turns far shorter than a wake run on one thread and so wake no worker: the wake figure that
// holds them there is measured again once it is old, by one turn on two threads, whichever
// caller comes first; the turns after it keep to one thread while the figure is fresh.
TEST(ThreadsForTurnTest, AWakeFigureThatHoldsTurnsToOneThreadIsMeasuredAgainWhenOld) {
    WakeTheWorkers();
    ASSERT_GT(WakeNanoseconds(), 0) << "no worker was ever woken";
    const TTurnCosts Kind{TTurnKind::General, true};
    constexpr std::int64_t Pixels = 5'000'000;
    NoteTurns(Kind, Pixels, 1, 1);
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 8, 1000), 1);
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 0, 1000), 1);

    std::this_thread::sleep_for(std::chrono::nanoseconds(Tuning::WakeTrustedNanoseconds) +
                                std::chrono::milliseconds(50));
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 8, 1000), 2) << "an old wake figure never renewed";
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 0, 1000), 1) << "renewed by more than one turn";
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 8, 1000), 1);

    // That turn on two threads wakes a worker, which renews the figure.
    const std::int64_t Before = WakeNotedAt();
    auto Band = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    ShareOutBands(4, 2, Band);
    EXPECT_GT(WakeNotedAt(), Before);

    // Asked for one thread, or with one band: one thread, however old the figure.
    std::this_thread::sleep_for(std::chrono::nanoseconds(Tuning::WakeTrustedNanoseconds) +
                                std::chrono::milliseconds(50));
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 1, 1000), 1);
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 8, 1), 1);
    EXPECT_EQ(ThreadsForTurn(Kind, Pixels, 0, 1000), 2);
}

// The automatic choice measures one thread first, then all allowed, then takes the faster and
// now and then measures the other again, so that it turns round when the costs do.
TEST(ThreadsForTurnTest, TheAutomaticChoiceTakesTheFasterWayAndFollowsAChange) {
    const int All = AllowedThreads();
    if (All < 2) {
        GTEST_SKIP() << "the process may run on one CPU only";
    }
    WakeTheWorkers();
    const std::int64_t Pixels = 20'000'000;
    const std::int64_t Long = std::max<std::int64_t>(WakeNanoseconds(), 1000) * 1000;
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::General, false}, Pixels, 0, 1000), 1)
        << "nothing measured";
    NoteTurns(TTurnCosts{TTurnKind::General, false}, Pixels, 1, Long);
    EXPECT_EQ(ThreadsForTurn(TTurnCosts{TTurnKind::General, false}, Pixels, 0, 1000), All)
        << "one thread measured, all threads not";

    // All threads four times as fast: taken, and one thread measured again now and then.
    std::vector<int> Chosen =
        Choices(TTurnCosts{TTurnKind::General, false}, Pixels, 2000, Long, Long / 4);
    EXPECT_GT(Chosen[static_cast<std::size_t>(All)], 1900);
    EXPECT_GE(Chosen[1], 1) << "one thread never measured again";
    EXPECT_EQ(Chosen[1] + Chosen[static_cast<std::size_t>(All)], 2000);

    // Then all threads turn slower than one: the choice turns round, within the turns it takes
    // to measure one thread again.
    Chosen = Choices(TTurnCosts{TTurnKind::General, false}, Pixels, 4000, Long, Long * 2);
    EXPECT_GT(Chosen[1], 3500);
    EXPECT_GE(Chosen[static_cast<std::size_t>(All)], 1) << "all threads never measured again";
    Chosen = Choices(TTurnCosts{TTurnKind::General, false}, Pixels, 2000, Long, Long * 2);
    EXPECT_GT(Chosen[1], 1900);

    // All threads a little slower, and within about 5 % a little faster: one thread is kept.
    // The other is measured again sooner where the two are close, as that costs little: the
    // turns take at most 1 % longer than on one thread throughout.
    for (const int Percent : {104, 98}) {
        Chosen = Choices(TTurnCosts{TTurnKind::General, false}, Pixels, 2000, Long,
                         Long * Percent / 100);
        EXPECT_GT(Chosen[1], Chosen[static_cast<std::size_t>(All)]) << Percent << " %";
        const double Time = Chosen[1] + Chosen[static_cast<std::size_t>(All)] * Percent / 100.0;
        EXPECT_LE(Time, 2000 * 1.01) << Percent << " %";
    }
}

} // namespace
