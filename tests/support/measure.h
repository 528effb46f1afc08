#pragma once

// Helpers of the measuring programs. Times are the calling thread's CPU time, so that other work on
// a shared machine does not swamp the differences measured.

#include <algorithm>
#include <ctime>
#include <vector>

namespace testsupport {

// The calling thread's CPU time in milliseconds.
inline double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The middle value (the upper one of an even count); values must not be empty.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace testsupport
