// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>

namespace RotImg {

// How many CPUs this process may run on now: the calling thread's affinity mask, capped by the
// CPU quota of its cgroup and of the cgroups above it (v2, or the "cpu" hierarchy of v1); at
// least 1. Read afresh on every call, since a CPU set or a container's quota can change while
// the program runs; the cost is a syscall and a few small reads, nothing beside a turn large
// enough to split.
int AllowedThreads();

// The CPUs a cgroup quota grants, rounded up to whole CPUs: the smallest along the cgroups named
// by ProcSelfCgroup (the text of /proc/self/cgroup) and their ancestors, in the v2 hierarchy
// under Root ("cpu.max", "QUOTA PERIOD") and in a v1 "cpu" hierarchy mounted at Root/cpu or
// Root/cpu,cpuacct ("cpu.cfs_quota_us" over "cpu.cfs_period_us"). 0 where no quota applies
// ("max" or -1, no file, unreadable text).
int QuotaCpus(const std::filesystem::path& Root, std::string_view ProcSelfCgroup);

} // namespace RotImg
