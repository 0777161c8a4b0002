// SPDX-License-Identifier: MIT
#include "rastercore/Threads.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "rastercore/Tuning.h"
#include "rastercore/Workers.h"

namespace RotImg {
namespace {

std::string FileText(const std::filesystem::path& Path) {
    std::ifstream File(Path);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The number the text starts with, or -1 where it starts with none.
long long LeadingNumber(std::string_view& Text) {
    long long Value = -1;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc{}) {
        return -1;
    }
    Text.remove_prefix(static_cast<std::size_t>(End - Text.data()));
    return Value;
}

// Whole CPUs of a quota over a period, rounded up so that 1.5 CPUs still get two threads; 0
// where either is not a positive number (a quota of -1 or "max" is none).
int CpusOfQuota(long long Quota, long long Period) {
    if (Quota <= 0 || Period <= 0) {
        return 0;
    }
    const long long Cpus = Quota / Period + (Quota % Period != 0 ? 1 : 0);
    return static_cast<int>(std::min<long long>(Cpus, 1 << 20));
}

// The CPUs of one "cpu.max" text, "QUOTA PERIOD".
int CpusOfCpuMax(std::string_view Text) {
    const long long Quota = LeadingNumber(Text);
    if (Text.empty() || Text.front() != ' ') {
        return 0;
    }
    Text.remove_prefix(1);
    return CpusOfQuota(Quota, LeadingNumber(Text));
}

// The CPUs of a cgroup v1 folder's "cpu.cfs_quota_us" and "cpu.cfs_period_us".
int CpusOfCfsFiles(const std::filesystem::path& Group) {
    const std::string Quota = FileText(Group / "cpu.cfs_quota_us");
    const std::string Period = FileText(Group / "cpu.cfs_period_us");
    std::string_view QuotaText = Quota;
    std::string_view PeriodText = Period;
    return CpusOfQuota(LeadingNumber(QuotaText), LeadingNumber(PeriodText));
}

// The path of the process in one cgroup hierarchy: the line of /proc/self/cgroup
// ("ID:CONTROLLERS:PATH") that Matches takes by its controllers.
template <typename TMatch>
std::string_view CgroupPath(std::string_view ProcSelfCgroup, TMatch Matches) {
    std::size_t At = 0;
    while (At < ProcSelfCgroup.size()) {
        std::size_t LineEnd = ProcSelfCgroup.find('\n', At);
        if (LineEnd == std::string_view::npos) {
            LineEnd = ProcSelfCgroup.size();
        }
        const std::string_view Line = ProcSelfCgroup.substr(At, LineEnd - At);
        const std::size_t First = Line.find(':');
        const std::size_t Second =
            First == std::string_view::npos ? First : Line.find(':', First + 1);
        if (Second != std::string_view::npos &&
            Matches(Line.substr(0, First), Line.substr(First + 1, Second - First - 1))) {
            return Line.substr(Second + 1);
        }
        At = LineEnd + 1;
    }
    return {};
}

bool NamesController(std::string_view Controllers, std::string_view Name) {
    while (!Controllers.empty()) {
        const std::size_t Comma = Controllers.find(',');
        if (Controllers.substr(0, Comma) == Name) {
            return true;
        }
        if (Comma == std::string_view::npos) {
            break;
        }
        Controllers.remove_prefix(Comma + 1);
    }
    return false;
}

// The smallest quota along Own from the hierarchy's root Base down, CpusAt(folder) giving each
// folder's (0 for none). A quota binds every cgroup below it, and inside a container the
// hierarchy's root is often the container's own cgroup, so the root counts too.
template <typename TCpusAt>
int TightestQuotaAlong(std::filesystem::path Group, std::string_view Own, TCpusAt CpusAt) {
    if (!Own.starts_with('/')) {
        return 0;
    }
    int Least = 0;
    const auto Take = [&] {
        const int Cpus = CpusAt(Group);
        if (Cpus > 0 && (Least == 0 || Cpus < Least)) {
            Least = Cpus;
        }
    };
    Take();
    for (const std::filesystem::path& Part : std::filesystem::path(Own).relative_path()) {
        if (Part.empty() || Part == "." || Part == "..") {
            continue;
        }
        Group /= Part;
        Take();
    }
    return Least;
}

// A thread's CPUs: how many, and a digest of which, to tell a changed mask from the same.
struct TAffinity {
    int Cpus;
    std::uint64_t Digest;
};

TAffinity AffinityOf(const cpu_set_t* Set, std::size_t Bytes) {
    std::uint64_t Digest = 14695981039346656037u;
    const auto* Byte = reinterpret_cast<const unsigned char*>(Set);
    for (std::size_t At = 0; At < Bytes; ++At) {
        Digest = (Digest ^ Byte[At]) * 1099511628211u;
    }
    return {CPU_COUNT_S(Bytes, Set), Digest};
}

// The calling thread's affinity mask; the set grows until it holds every CPU the kernel knows,
// so a machine of more than 1024 CPUs is counted whole.
TAffinity CallingThreadAffinity() {
    cpu_set_t Small;
    if (sched_getaffinity(0, sizeof Small, &Small) == 0) {
        return AffinityOf(&Small, sizeof Small);
    }
    for (int Cpus = 2048; errno == EINVAL && Cpus <= (1 << 20); Cpus *= 2) {
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> Set(
            CPU_ALLOC(Cpus), [](cpu_set_t* S) { CPU_FREE(S); });
        if (!Set) {
            break;
        }
        const std::size_t Bytes = CPU_ALLOC_SIZE(Cpus);
        if (sched_getaffinity(0, Bytes, Set.get()) == 0) {
            return AffinityOf(Set.get(), Bytes);
        }
    }
    return {static_cast<int>(std::thread::hardware_concurrency()), 0};
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What is known of one kind of turn at one size: femtoseconds a pixel (fine enough that the
// blend's rounding moves no estimate of a turn by a wake) on one thread, and on ManyThreads
// threads, each with the count of turns measured; 0 where not measured yet.
struct TCost {
    std::atomic<std::int64_t> PerPixel{0};
    std::atomic<int> Samples{0};
};
struct TSizeCosts {
    TCost One;
    TCost Many;
    std::atomic<int> ManyThreads{0};
    std::atomic<unsigned> Turns{0};
};

constexpr int Kinds = 6;
constexpr int Sizes = 64 * Tuning::CostBucketsPerOctave;
std::array<std::array<TSizeCosts, Sizes>, Kinds> Costs;
// The last one-thread cost of each kind, whatever its size: the guess for a size not yet turned.
std::array<std::atomic<std::int64_t>, Kinds> KindCost{};

std::size_t IndexOf(TTurnCosts Kind) {
    return static_cast<std::size_t>(Kind.Kind) * 2 + (Kind.RowsShareCacheSets ? 1 : 0);
}

TSizeCosts& CostsOf(TTurnCosts Kind, std::int64_t Pixels) {
    // The half octave, in integers: whether the pixels reach the octave's start times the square
    // root of 2. A turn as small as a card is timed in microseconds, and the rule must cost it
    // next to nothing.
    static_assert(Tuning::CostBucketsPerOctave == 2);
    const auto Count = static_cast<std::uint64_t>(std::clamp<std::int64_t>(Pixels, 1, 1LL << 40));
    const int Octave = std::bit_width(Count) - 1;
    const int Half = Count * 10'000 >= (std::uint64_t{14'142} << Octave) ? 1 : 0;
    const int Size = std::min(Octave * 2 + Half, Sizes - 1);
    return Costs[IndexOf(Kind)][static_cast<std::size_t>(Size)];
}

// The first few turns of a way, at the start or measured afresh, keep the least time they
// took, as the first turns meet cold caches and threads not yet started; after them each turn
// moves the kept figure part of the way.
void Blend(TCost& Kept, std::int64_t Sample) {
    const std::int64_t Old = Kept.PerPixel.load(std::memory_order_relaxed);
    const int Samples = Kept.Samples.fetch_add(1, std::memory_order_relaxed);
    std::int64_t New = Sample;
    if (Old > 0 && Samples > 0 && Samples < Tuning::CostFirstSamples) {
        New = std::min(Old, Sample);
    } else if (Old > 0) {
        New =
            Old + ((std::min(Sample, Old * Tuning::CostSampleCap) - Old) >> Tuning::CostBlendShift);
    }
    Kept.PerPixel.store(std::max<std::int64_t>(New, 1), std::memory_order_relaxed);
}

// Whether this turn renews a wake figure that holds turns to one thread: so if no worker has
// been woken for a while, once for all callers.
bool TimeToRenewTheWake() {
    static std::atomic<std::int64_t> Renewed{0};
    const std::int64_t At = Now();
    std::int64_t Last = Renewed.load(std::memory_order_relaxed);
    if (At - std::max(Last, WakeNotedAt()) < Tuning::WakeTrustedNanoseconds) {
        return false;
    }
    return Renewed.compare_exchange_strong(Last, At, std::memory_order_relaxed);
}

bool Measured(const TCost& Cost) {
    return Cost.Samples.load(std::memory_order_relaxed) >= Tuning::CostFirstSamples;
}

} // namespace

int QuotaCpus(const std::filesystem::path& Root, std::string_view ProcSelfCgroup) {
    const int Unified =
        TightestQuotaAlong(Root,
                           CgroupPath(ProcSelfCgroup,
                                      [](std::string_view Id, std::string_view Controllers) {
                                          return Id == "0" && Controllers.empty();
                                      }),
                           [](const std::filesystem::path& Group) {
                               return CpusOfCpuMax(FileText(Group / "cpu.max"));
                           });
    // A cgroup v1 "cpu" hierarchy keeps its quota and period in two files; it is mounted on
    // its own or together with "cpuacct".
    const std::string_view Own =
        CgroupPath(ProcSelfCgroup, [](std::string_view Id, std::string_view Controllers) {
            return Id != "0" && NamesController(Controllers, "cpu");
        });
    int Separate = 0;
    for (const char* Mount : {"cpu", "cpu,cpuacct", "cpuacct,cpu"}) {
        if (std::filesystem::is_directory(Root / Mount)) {
            Separate = TightestQuotaAlong(Root / Mount, Own, CpusOfCfsFiles);
            break;
        }
    }
    if (Unified > 0 && Separate > 0) {
        return std::min(Unified, Separate);
    }
    return std::max(Unified, Separate);
}

int AllowedThreads() {
    // Each thread keeps its own quota figure, so no thread waits for another's reading.
    thread_local struct {
        std::uint64_t Digest = 0;
        std::int64_t ReadAt = 0;
        int Quota = 0;
        bool Read = false;
    } Kept;
    const TAffinity Affinity = CallingThreadAffinity();
    const std::int64_t At = Now();
    if (!Kept.Read || Kept.Digest != Affinity.Digest ||
        At - Kept.ReadAt >= Tuning::QuotaReadEveryNanoseconds) {
        Kept.Quota = QuotaCpus("/sys/fs/cgroup", FileText("/proc/self/cgroup"));
        Kept.Digest = Affinity.Digest;
        Kept.ReadAt = At;
        Kept.Read = true;
    }
    const int Cpus = Kept.Quota > 0 ? std::min(Affinity.Cpus, Kept.Quota) : Affinity.Cpus;
    return std::max(Cpus, 1);
}

int ThreadsForTurn(TTurnCosts Kind, std::int64_t Pixels, int Asked, int MostBands) {
    const int Most = std::min(MostBands, MostThreads);
    if (Asked == 1 || Most <= 1) {
        return 1;
    }
    TSizeCosts& Size = CostsOf(Kind, Pixels);
    const std::int64_t SizeOne = Size.One.PerPixel.load(std::memory_order_relaxed);
    const std::int64_t One =
        SizeOne > 0 ? SizeOne : KindCost[IndexOf(Kind)].load(std::memory_order_relaxed);
    // Bands worth starting: as many as the one-thread turn's time holds wakes.
    int Worth = Most;
    const std::int64_t Wake = WakeNanoseconds();
    if (One > 0 && Wake > 0) {
        const double OneThreadNanoseconds =
            static_cast<double>(One) * 1e-6 * static_cast<double>(Pixels);
        Worth = static_cast<int>(
            std::clamp<double>(OneThreadNanoseconds / static_cast<double>(Wake), 1, Most));
    }
    if (Worth <= 1 && Wake > 0 && TimeToRenewTheWake()) {
        return 2;
    }
    if (Asked > 0) {
        return std::min(Asked, Worth);
    }
    if (!Measured(Size.One) || Worth <= 1) {
        return 1;
    }
    // Several threads: all allowed, no more than the bands worth starting. That bound moves a
    // little with every wake measured, and a cost noted on another count starts afresh, so the
    // count a size was measured on is kept while the bound stays within a quarter of it: the
    // two ways compared stay the same two from one turn to the next.
    const int Allowed = std::min(AllowedThreads(), Most);
    const int All = std::min(Allowed, Worth);
    if (All <= 1) {
        return 1;
    }
    int Several = All;
    const int Kept = Size.ManyThreads.load(std::memory_order_relaxed);
    if (Kept > 1 && Kept <= Allowed && std::abs(All - Kept) <= std::max(1, All / 4)) {
        Several = Kept;
    }
    if (Kept != Several) {
        Size.ManyThreads.store(Several, std::memory_order_relaxed);
        Size.Many.PerPixel.store(0, std::memory_order_relaxed);
        Size.Many.Samples.store(0, std::memory_order_relaxed);
        return Several;
    }
    if (!Measured(Size.Many)) {
        return Several;
    }
    const std::int64_t Many = Size.Many.PerPixel.load(std::memory_order_relaxed);
    const bool ManyWin = Many * 64 < SizeOne * (64 - Tuning::ManyThreadsMustWinBy64ths);
    // The slower way is measured again, afresh over its first turns as at the start, less often
    // the more it loses, so that measuring it costs the turns of a size about the same small
    // share of their time whatever the gap; and soon where the two were close, as a figure kept
    // from a slow spell of the machine would otherwise hold the choice for long.
    const std::int64_t Slower = std::max(Many, SizeOne);
    const std::int64_t Faster = std::max<std::int64_t>(std::min(Many, SizeOne), 1);
    const auto Every = static_cast<unsigned>(
        Tuning::RemeasureSoonest +
        Tuning::RemeasureEvery * std::min<std::int64_t>((Slower - Faster), 64 * Faster) / Faster);
    if (Size.Turns.fetch_add(1, std::memory_order_relaxed) % Every == Every - 1) {
        TCost& Other = ManyWin ? Size.One : Size.Many;
        Other.Samples.store(0, std::memory_order_relaxed);
        return ManyWin ? 1 : Several;
    }
    return ManyWin ? Several : 1;
}

void NoteTurnTime(TTurnCosts Kind, std::int64_t Pixels, int Threads, std::int64_t Nanoseconds) {
    if (Pixels <= 0 || Nanoseconds <= 0) {
        return;
    }
    TSizeCosts& Size = CostsOf(Kind, Pixels);
    const auto PerPixel = static_cast<std::int64_t>(std::clamp<double>(
        static_cast<double>(Nanoseconds) * 1e6 / static_cast<double>(Pixels), 1, 0x1p50));
    if (Threads <= 1) {
        Blend(Size.One, PerPixel);
        KindCost[IndexOf(Kind)].store(Size.One.PerPixel.load(std::memory_order_relaxed),
                                      std::memory_order_relaxed);
        return;
    }
    // Only the count the automatic choice weighs against one thread is costed: a turn on
    // another count, asked by its caller, says little of it.
    if (Threads == Size.ManyThreads.load(std::memory_order_relaxed)) {
        Blend(Size.Many, PerPixel);
    }
}

} // namespace RotImg
