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

// Whole CPUs of one "cpu.max" text, rounded up so that 1.5 CPUs still get two threads; 0 for
// "max" or text that is not two positive numbers.
int CpusOfCpuMax(std::string_view Text) {
    const long long Quota = LeadingNumber(Text);
    if (Quota <= 0 || Text.empty() || Text.front() != ' ') {
        return 0;
    }
    Text.remove_prefix(1);
    const long long Period = LeadingNumber(Text);
    if (Period <= 0) {
        return 0;
    }
    const long long Cpus = (Quota + Period - 1) / Period;
    return static_cast<int>(std::min<long long>(Cpus, 1 << 20));
}

// The cgroup v2 path of the process: the "0::" line of /proc/self/cgroup.
std::string_view UnifiedCgroup(std::string_view ProcSelfCgroup) {
    constexpr std::string_view Prefix = "0::";
    std::size_t At = 0;
    while (At < ProcSelfCgroup.size()) {
        std::size_t LineEnd = ProcSelfCgroup.find('\n', At);
        if (LineEnd == std::string_view::npos) {
            LineEnd = ProcSelfCgroup.size();
        }
        const std::string_view Line = ProcSelfCgroup.substr(At, LineEnd - At);
        if (Line.starts_with(Prefix)) {
            return Line.substr(Prefix.size());
        }
        At = LineEnd + 1;
    }
    return {};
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
    const std::string_view Own = UnifiedCgroup(ProcSelfCgroup);
    if (!Own.starts_with('/')) {
        return 0;
    }
    int Least = 0;
    std::filesystem::path Group = Root;
    const auto Take = [&] {
        const int Cpus = CpusOfCpuMax(FileText(Group / "cpu.max"));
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

int AllowedThreads() {
    int Cpus = AffinityCpus();
    const int Quota = QuotaCpus("/sys/fs/cgroup", FileText("/proc/self/cgroup"));
    if (Quota > 0) {
        Cpus = std::min(Cpus, Quota);
    }
    return std::max(Cpus, 1);
}

} // namespace RotImg
