/*
 * Keeps, per key, when its line was last written and how many lines were held back since then.
 * Allow decides each line and starts a key on first sight. Due reports keys whose window has
 * passed and forgets them, and Drop forgets one key at once and returns its held-back count.
 */
#include "table/LogThrottle.h"

namespace Server {

bool LogThrottle::Allow(const std::string& key, int64_t nowMs, int& leftOut)
{
    leftOut = 0;
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        m_keys[key] = Entry{nowMs, 0};
        return true;
    }
    // Inside the window the line is held back and counted. For example, with a window of 1000 and
    // a write at 5000, a call at 5600 adds one.
    if (nowMs - it->second.writtenAt < m_windowMs) {
        ++it->second.leftOut;
        return false;
    }
    leftOut = std::exchange(it->second.leftOut, 0);
    it->second.writtenAt = nowMs;
    return true;
}

std::vector<std::pair<std::string, int>> LogThrottle::Due(int64_t nowMs)
{
    std::vector<std::pair<std::string, int>> due;
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (nowMs - it->second.writtenAt < m_windowMs) {
            ++it;
            continue;
        }
        if (it->second.leftOut > 0)
            due.emplace_back(it->first, it->second.leftOut);
        // A key quiet for a whole window starts afresh: its next line is written at once.
        it = m_keys.erase(it);
    }
    return due;
}

int LogThrottle::Drop(const std::string& key)
{
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        return 0;
    const int leftOut = it->second.leftOut;
    m_keys.erase(it);
    return leftOut;
}

}  // namespace Server
