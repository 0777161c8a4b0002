// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>

namespace RotImg {

// How many CPUs this process may run on now: the calling thread's affinity mask, capped by the
// CPU quota of its cgroup (v2) and of the cgroups above it; at least 1. Read afresh on every
// call, since a CPU set or a container's quota can change while the program runs; the cost is a
// syscall and a few small reads, nothing beside a turn large enough to split.
int AllowedThreads();

// The CPUs a cgroup v2 quota grants: the quota of "cpu.max" ("QUOTA PERIOD") rounded up to whole
// CPUs, the smallest along the cgroup named by ProcSelfCgroup (the text of /proc/self/cgroup)
// and its ancestors under Root. 0 where no quota applies ("max", no file, unreadable text).
int QuotaCpus(const std::filesystem::path& Root, std::string_view ProcSelfCgroup);

} // namespace RotImg
