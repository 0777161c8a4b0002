// SPDX-License-Identifier: MIT
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BenchSummary {

// Benchmarks are named "<case>/<way>": every way of one case is compared with the case's
// floor on as many threads, measured in the same run.
inline std::pair<std::string, std::string> SplitName(std::string Name) {
    // Options the library appends, such as "/real_time", are not part of the way's name.
    for (const std::string Option : {"/real_time", "/process_time"}) {
        if (Name.size() > Option.size() &&
            Name.compare(Name.size() - Option.size(), Option.size(), Option) == 0) {
            Name.resize(Name.size() - Option.size());
        }
    }
    const std::size_t Slash = Name.rfind('/');
    if (Slash == std::string::npos) {
        return {Name, Name};
    }
    return {Name.substr(0, Slash), Name.substr(Slash + 1)};
}

// The console output as usual, with every benchmark's rate kept for the table at the end.
// When the runs are repeated, the median of the repetitions stands for the benchmark: on a
// shared machine a single run can be slowed by a neighbour.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    struct TResult {
        std::string Case;
        std::string Way;
        double Rate;            // Mpixel/s, or moves/s for the drag
        double CpuMicroseconds; // processor time per iteration
        double RealMicroseconds;
        int Threads;  // as the benchmark's "threads" counter says, 1 where it says none
        double RanOn; // threads a run really used on average, 0 where the benchmark cannot say
    };

    explicit TCollectingReporter(std::string CounterName) : FCounterName(std::move(CounterName)) {}

    // The order the ways of a case are listed in; ways not named come after them.
    void ListWaysInOrder(std::vector<std::string> Ways) { FWayOrder = std::move(Ways); }

    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& Each : Runs) {
            const bool Median =
                Each.run_type == Run::RT_Aggregate && Each.aggregate_name == "median";
            if ((Each.run_type != Run::RT_Iteration && !Median) || Each.error_occurred) {
                continue;
            }
            const auto Counter = Each.counters.find(FCounterName);
            const auto Threads = Each.counters.find("threads");
            const auto RanOn = Each.counters.find("ran_on");
            auto [Case, Way] = SplitName(Each.run_name.str());
            TResult Result{
                Case,
                Way,
                Counter != Each.counters.end() ? Counter->second.value : 0.0,
                Each.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(Each.time_unit) * 1e6,
                Each.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(Each.time_unit) * 1e6,
                Threads != Each.counters.end() ? static_cast<int>(Threads->second.value) : 1,
                RanOn != Each.counters.end() ? RanOn->second.value : 0.0};
            auto Known = std::find_if(FResults.begin(), FResults.end(), [&](const TResult& Old) {
                return Old.Case == Result.Case && Old.Way == Result.Way;
            });
            if (Known == FResults.end()) {
                FResults.push_back(std::move(Result));
            } else if (Median) {
                *Known = std::move(Result);
            }
        }
        // Shuffled runs arrive in any order; the tables list cases by name and each case's
        // ways in the order the program gave.
        std::stable_sort(FResults.begin(), FResults.end(),
                         [this](const TResult& A, const TResult& B) {
                             return A.Case != B.Case ? A.Case < B.Case : Rank(A.Way) < Rank(B.Way);
                         });
        ConsoleReporter::ReportRuns(Runs);
    }

    const std::vector<TResult>& Results() const { return FResults; }

    // Per case, each way's rate over the case's floor for its number of threads: the fastest of
    // the named floor ways that ran on as many threads. Each row names the floor it was.
    void PrintRatios(const std::vector<std::string>& Floors, const std::string& Title) const {
        std::map<std::pair<std::string, int>, const TResult*> FloorOf;
        std::vector<std::string> Cases;
        for (const TResult& Result : FResults) {
            if (std::find(Floors.begin(), Floors.end(), Result.Way) != Floors.end()) {
                const TResult*& Fastest = FloorOf[{Result.Case, Result.Threads}];
                if (Fastest == nullptr || Result.Rate > Fastest->Rate) {
                    Fastest = &Result;
                }
            }
            if (std::find(Cases.begin(), Cases.end(), Result.Case) == Cases.end()) {
                Cases.push_back(Result.Case);
            }
        }
        const int Width = CaseWidth();
        const int WayWidth = WayColumnWidth();
        std::printf("\n%s\n", Title.c_str());
        std::printf("%-*s %-*s %7s %7s %12s %10s  %s\n", Width, "case", WayWidth, "way", "threads",
                    "ran on", "Mpixel/s", "ratio", "floor");
        for (const std::string& Case : Cases) {
            for (const TResult& Result : FResults) {
                if (Result.Case != Case) {
                    continue;
                }
                char RanOn[16] = "-";
                if (Result.RanOn > 0) {
                    std::snprintf(RanOn, sizeof RanOn, "%.1f", Result.RanOn);
                }
                const auto Floor = FloorOf.find({Case, Result.Threads});
                if (Floor == FloorOf.end() || Floor->second->Rate <= 0) {
                    std::printf("%-*s %-*s %7d %7s %12.1f %10s  %s\n", Width, Case.c_str(),
                                WayWidth, Result.Way.c_str(), Result.Threads, RanOn, Result.Rate,
                                "-", "-");
                } else {
                    std::printf("%-*s %-*s %7d %7s %12.1f %10.3f  %s\n", Width, Case.c_str(),
                                WayWidth, Result.Way.c_str(), Result.Threads, RanOn, Result.Rate,
                                Result.Rate / Floor->second->Rate, Floor->second->Way.c_str());
                }
            }
        }
    }

    // The rate of one way over another's, for every case that measured both.
    void PrintVersus(const std::string& Way, const std::string& Peer) const {
        for (const TResult& Mine : FResults) {
            if (Mine.Way != Way) {
                continue;
            }
            for (const TResult& Theirs : FResults) {
                if (Theirs.Case == Mine.Case && Theirs.Way == Peer && Theirs.Rate > 0) {
                    std::printf("%-*s %s / %s = %.2f\n", CaseWidth(), Mine.Case.c_str(),
                                Way.c_str(), Peer.c_str(), Mine.Rate / Theirs.Rate);
                }
            }
        }
    }

private:
    // The case column fits the longest case name, and is never narrower than before.
    int CaseWidth() const {
        std::size_t Width = 22;
        for (const TResult& Result : FResults) {
            Width = std::max(Width, Result.Case.size());
        }
        return static_cast<int>(Width);
    }

    int WayColumnWidth() const {
        std::size_t Width = 28;
        for (const TResult& Result : FResults) {
            Width = std::max(Width, Result.Way.size());
        }
        return static_cast<int>(Width);
    }

    std::size_t Rank(const std::string& Way) const {
        return static_cast<std::size_t>(std::find(FWayOrder.begin(), FWayOrder.end(), Way) -
                                        FWayOrder.begin());
    }

    std::string FCounterName;
    std::vector<std::string> FWayOrder;
    std::vector<TResult> FResults;
};

} // namespace BenchSummary
