#include "net/OpenPort.h"

#include <algorithm>
#include <utility>

namespace OpenPort {

std::optional<QHostAddress> ListenAddress(const QString& text)
{
    QHostAddress address;
    // A scope or host name is not an address to listen on.
    if (text.contains(QLatin1Char('%')) || !address.setAddress(text))
        return std::nullopt;
    // Bound as it is, "::" would take IPv6 links only; a person who writes it means every
    // address, so it listens on both families at once.
    if (address == QHostAddress(QHostAddress::AnyIPv6))
        return QHostAddress(QHostAddress::Any);
    return address;
}

std::string Endpoint(const QHostAddress& address, quint16 port)
{
    QString host = address.toString();
    if (address == QHostAddress(QHostAddress::Any))
        host = QStringLiteral("::");
    if (address.protocol() == QAbstractSocket::IPv6Protocol || address == QHostAddress(QHostAddress::Any))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return host.toStdString() + ":" + std::to_string(port);
}

int LinksPerAddress(int given, const QHostAddress& listen, int total)
{
    if (given > 0)
        return given;
    if (listen.isLoopback())
        return 0;
    return std::clamp(total / 2, 1, 16);
}

std::optional<std::string> LinkCaps::Admit(const std::string& address)
{
    if (m_held >= m_total)
        return "all " + std::to_string(m_total) + " links are taken";
    int& mine = m_byAddress[address];
    if (m_perAddress > 0 && mine >= m_perAddress)
        return "its address holds " + std::to_string(m_perAddress) + " links already";
    ++mine;
    ++m_held;
    return std::nullopt;
}

void LinkCaps::Release(const std::string& address)
{
    const auto it = m_byAddress.find(address);
    if (it == m_byAddress.end())
        return;
    --m_held;
    if (--it->second <= 0)
        m_byAddress.erase(it);
}

Gate::Gate(GateLimits limits) : m_limits(limits), m_caps(limits.maxLinks, limits.maxLinksPerAddress) {}

std::optional<std::string> Gate::Open(int link, const std::string& address, int64_t nowMs)
{
    if (m_held.count(link))
        return "link " + std::to_string(link) + " is held already";
    if (auto refusal = m_caps.Admit(address))
        return refusal;
    m_held[link] = Entry{address, nowMs, false};
    return std::nullopt;
}

void Gate::Entered(int link)
{
    if (const auto it = m_held.find(link); it != m_held.end())
        it->second.entered = true;
}

void Gate::Close(int link)
{
    const auto it = m_held.find(link);
    if (it == m_held.end())
        return;
    m_caps.Release(it->second.address);
    m_held.erase(it);
}

std::vector<int> Gate::Late(int64_t nowMs) const
{
    std::vector<int> late;
    for (const auto& [link, held] : m_held)
        if (!held.entered && nowMs - held.openedAt >= m_limits.entryLimitMs)
            late.push_back(link);
    return late;
}

void GuessLimit::Forget(std::deque<int64_t>& times, int64_t nowMs) const
{
    while (!times.empty() && nowMs - times.front() >= m_windowMs)
        times.pop_front();
}

bool GuessLimit::Blocked(const std::string& address, int64_t nowMs)
{
    const auto it = m_byAddress.find(address);
    if (it == m_byAddress.end())
        return false;
    Forget(it->second, nowMs);
    if (it->second.empty()) {
        m_byAddress.erase(it);
        return false;
    }
    return static_cast<int>(it->second.size()) >= m_failures;
}

void GuessLimit::Failed(const std::string& address, int64_t nowMs)
{
    // Addresses that failed once and never came back would pile up: the stale ones go now and
    // then, so the record stays as large as the addresses failing within one window.
    if (m_byAddress.size() >= m_pruneAt) {
        for (auto it = m_byAddress.begin(); it != m_byAddress.end();) {
            Forget(it->second, nowMs);
            it = it->second.empty() ? m_byAddress.erase(it) : std::next(it);
        }
        m_pruneAt = std::max<size_t>(1024, 2 * m_byAddress.size());
    }
    auto& times = m_byAddress[address];
    Forget(times, nowMs);
    times.push_back(nowMs);
    // A blocked address adds nothing by guessing on: only what can still count is kept.
    while (static_cast<int>(times.size()) > m_failures)
        times.pop_front();
}

bool ChatRate::Allow(int64_t nowMs)
{
    while (!m_sent.empty() && nowMs - m_sent.front() >= m_windowMs)
        m_sent.pop_front();
    if (static_cast<int>(m_sent.size()) >= m_lines)
        return false;
    m_sent.push_back(nowMs);
    return true;
}

}  // namespace OpenPort
