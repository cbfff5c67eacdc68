/*
 * Reads a process's resident memory, CPU ticks and run-queue wait from /proc, formats nearest-rank
 * percentiles of nanosecond samples, raises the soft limit of open files and parses byte counts
 * with a binary suffix. SampleProcess reads status, stat and schedstat of /proc/<pid> in turn, and
 * a read that fails leaves its fields at zero. The sample counts as ok only when stat could be
 * parsed and a resident size was found. Percentiles sorts its own copy first, since NearestRank
 * needs ascending input.
 */
#include "programs/quellor-load/ProcStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace Load {

ProcessSample SampleProcess(pid_t pid)
{
    ProcessSample s;
    // A pid of zero or below names no process, so the sample stays not ok.
    if (pid <= 0)
        return s;
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream status(dir + "/status");
    // A missing status file yields no lines, so rssKb stays 0 and ok ends false.
    for (std::string line; std::getline(status, line);) {
        long long kb = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %lld", &kb) == 1)
            s.rssKb = kb;
        else if (std::sscanf(line.c_str(), "VmHWM: %lld", &kb) == 1)
            s.hwmKb = kb;
    }
    std::ifstream statFile(dir + "/stat");
    std::string stat;
    if (!std::getline(statFile, stat))
        return s;
    // The name in brackets may hold blanks; the fields are counted after its closing bracket.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return s;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long utime = 0, stime = 0;
    // After the name: state is field 3, utime 14, stime 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::atoll(field.c_str());
        if (n == 15)
            stime = std::atoll(field.c_str());
    }
    s.cpuTicks = utime + stime;
    // Run time, wait time on a run queue, time slices: of the main thread, which serves the links.
    std::ifstream schedstat(dir + "/schedstat");
    long long run = 0, wait = 0;
    // Only the second number is kept; run is read just to reach it, and waitNs stays 0 when the
    // file is absent.
    if (schedstat >> run >> wait)
        s.waitNs = wait;
    // An early return above leaves ok false even when the status lines gave a resident size.
    s.ok = s.rssKb > 0;
    return s;
}

long long TicksPerSecond()
{
    const long t = ::sysconf(_SC_CLK_TCK);
    // sysconf gives -1 when the value is unknown, and 100 ticks a second is assumed then.
    return t > 0 ? t : 100;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    if (!(in >> a >> b >> c))
        return "unknown";
    return a + " " + b + " " + c;
}

int64_t NearestRank(const std::vector<int64_t>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    // For 200 samples and p 0.99, ceil(198) is 198, so index 197 is returned; for 3 samples and p
    // 0.5, ceil(1.5) is 2, the middle one. The clamp maps p 0 to the first sample and p above 1 to
    // the last.
    const auto k = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(k, 1, sorted.size()) - 1];
}

std::string Percentiles(std::vector<int64_t> samplesNs)
{
    std::sort(samplesNs.begin(), samplesNs.end());
    char text[160];
    auto ms = [](int64_t ns) { return static_cast<double>(ns) / 1e6; };
    std::snprintf(text, sizeof text, "%zu turns, p50 %.3f ms, p99 %.3f ms, max %.3f ms", samplesNs.size(),
                  ms(NearestRank(samplesNs, 0.50)), ms(NearestRank(samplesNs, 0.99)),
                  ms(samplesNs.empty() ? 0 : samplesNs.back()));
    return text;
}

bool RaiseOpenFiles(long long wanted, std::string& said)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        said = "cannot read the limit of open files";
        return false;
    }
    // A finite current limit already at or above wanted is left unchanged.
    if (limit.rlim_cur != RLIM_INFINITY && static_cast<long long>(limit.rlim_cur) >= wanted) {
        said = "open files: " + std::to_string(limit.rlim_cur) + " allowed";
        return true;
    }
    const rlim_t before = limit.rlim_cur;
    // With a finite hard limit the soft one goes to the smaller of it and wanted: hard 4096 and
    // wanted 10000 give 4096 and a false result.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(wanted)
                                                     : std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted));
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        said = "cannot raise the limit of open files from " + std::to_string(before);
        return false;
    }
    said = "open files: raised from " + std::to_string(before) + " to " + std::to_string(limit.rlim_cur);
    // True only when the hard limit allowed the soft limit to reach wanted.
    return static_cast<long long>(limit.rlim_cur) >= wanted;
}

bool ParseBytes(const std::string& text, long long max, long long& out)
{
    size_t used = 0;
    long long n = 0;
    try {
        // stoll sets used to the characters it consumed and throws when no number starts the text
        // or it is out of range.
        n = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    // The rest must be exactly one known suffix: "6MiB" gives 6 with scale 1048576, so out is
    // 6291456; "6 MiB" with a blank fails.
    const std::string unit = text.substr(used);
    long long scale = 1;
    if (unit == "KiB" || unit == "k" || unit == "K")
        scale = 1024;
    else if (unit == "MiB" || unit == "M")
        scale = 1024 * 1024;
    else if (!unit.empty())
        return false;
    // Comparing n with max / scale avoids overflowing n * scale: max 2^30 with MiB allows at most
    // 1024.
    if (n < 0 || n > max / scale)
        return false;
    out = n * scale;
    return true;
}

}  // namespace Load
