// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>

#include <vector>

// The CPUs the calling thread may run on, in ascending order; none where the system will not say.
inline std::vector<int> CpusOfThisThread() {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    std::vector<int> Cpus;
    if (sched_getaffinity(0, sizeof Set, &Set) == 0) {
        for (int Cpu = 0; Cpu < CPU_SETSIZE; ++Cpu) {
            if (CPU_ISSET(Cpu, &Set)) {
                Cpus.push_back(Cpu);
            }
        }
    }
    return Cpus;
}
