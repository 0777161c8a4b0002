// SPDX-License-Identifier: MIT
#include "rastercore/Threads.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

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

// CPUs of the calling thread's affinity mask; the set grows until it holds every CPU the kernel
// knows, so a machine of more than 1024 CPUs is counted whole.
int AffinityCpus() {
    for (int Cpus = 1024; Cpus <= (1 << 20); Cpus *= 2) {
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> Set(
            CPU_ALLOC(Cpus), [](cpu_set_t* S) { CPU_FREE(S); });
        if (!Set) {
            break;
        }
        const std::size_t Bytes = CPU_ALLOC_SIZE(Cpus);
        if (sched_getaffinity(0, Bytes, Set.get()) == 0) {
            return CPU_COUNT_S(Bytes, Set.get());
        }
        if (errno != EINVAL) {
            break;
        }
    }
    return static_cast<int>(std::thread::hardware_concurrency());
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
    int Cpus = AffinityCpus();
    const int Quota = QuotaCpus("/sys/fs/cgroup", FileText("/proc/self/cgroup"));
    if (Quota > 0) {
        Cpus = std::min(Cpus, Quota);
    }
    return std::max(Cpus, 1);
}

} // namespace RotImg
