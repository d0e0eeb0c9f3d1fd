// The process's peak resident memory, for the library benchmarks' counters.
#pragma once

#include <sys/resource.h>

namespace ostrel_bench {

// In MB.
inline double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace ostrel_bench
