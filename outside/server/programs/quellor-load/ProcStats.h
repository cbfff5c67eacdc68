#pragma once
// Small measuring helpers of the load tool: a process's memory and CPU time from /proc, the
// percentiles of a list of samples, and the limit of open files.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Load {

struct ProcessSample {
    bool ok = false;
    long long rssKb = 0;      // VmRSS: resident now
    long long hwmKb = 0;      // VmHWM: the most it was resident
    long long cpuTicks = 0;   // utime + stime, in clock ticks
    long long waitNs = 0;     // time its threads were ready to run but waited for a CPU
};

// Nothing (ok false) when the process is gone or /proc cannot be read.
ProcessSample SampleProcess(pid_t pid);
long long TicksPerSecond();
// The first three fields of /proc/loadavg ("1.02 0.87 0.55"), or "unknown".
std::string LoadAverage();

// Nearest rank: the smallest sample with at least the fraction `p` of all at or below it; 0 for
// no samples. `sorted` ascending.
int64_t NearestRank(const std::vector<int64_t>& sorted, double p);

// "count turns, p50 .. ms, p99 .. ms, max .. ms" of samples in nanoseconds (sorted here).
std::string Percentiles(std::vector<int64_t> samplesNs);

// Raises the soft limit of open files to at least `wanted` (up to the hard limit); says what it
// did or why it could not in `said`. False when the limit stays below `wanted`.
bool RaiseOpenFiles(long long wanted, std::string& said);

// A byte count with an optional KiB or MiB suffix ("6MiB", "1048576"); nothing when malformed
// or above `max`.
bool ParseBytes(const std::string& text, long long max, long long& out);

}  // namespace Load
