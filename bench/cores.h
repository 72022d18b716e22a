#pragma once

// The cores this process may run on (its affinity, as taskset sets it): every ratio is reported
// with it, since a shared machine's numbers depend on it.

#include <sched.h>

inline double UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? double(CPU_COUNT(&set)) : 0.0;
}
