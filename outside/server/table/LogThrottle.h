#pragma once
// Fewer log lines for what a stranger can repeat at will.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Server {

// Lines that may come in floods (a link's every refused packet) are written once and then at
// most once a `windowMs` per key, with the count of those left out: a flood of packets never
// becomes a flood of log lines.
class LogThrottle {
public:
    explicit LogThrottle(int64_t windowMs = 1000) : m_windowMs(windowMs) {}
    // Whether the line for `key` is written now; when it is, `leftOut` is how many of its kind
    // were not written since the last one.
    bool Allow(const std::string& key, int64_t nowMs, int& leftOut);
    // The keys with lines left out whose window is over, with their counts; they are reset.
    std::vector<std::pair<std::string, int>> Due(int64_t nowMs);
    // Every key with lines left out, whatever its window: the log is about to end.
    std::vector<std::pair<std::string, int>> DueAll() { return Due(INT64_MAX / 2); }
    // Forgets a key (its link is gone), returning the count left out.
    int Drop(const std::string& key);

private:
    struct Entry {
        int64_t writtenAt = 0;
        int leftOut = 0;
    };
    int64_t m_windowMs;
    std::map<std::string, Entry> m_keys;
};

}  // namespace Server
