#pragma once
// What a port open to a network needs, shared by the server and the relay, without sockets:
// the address to listen on, how many links one remote address and all of them may hold, how
// long a link may take to enter, how much unsent output it may pile up, and how often it may
// chat. The callers feed it links, addresses and times and act on the answer; PortServer is
// the socket side both programs stand on.
#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace OpenPort {

// An IPv4 or IPv6 address, `0.0.0.0` for every IPv4 one, `::` for every address of both
// families; nothing for what is not an address.
std::optional<QHostAddress> ListenAddress(const QString& text);
// "127.0.0.1:7430", "[::1]:7430": an address and port as a person types them.
std::string Endpoint(const QHostAddress& address, quint16 port);

// Links one remote address may hold when the option gives none: on loopback only the cap in all
// counts (every test and local table comes from there); open to a network, a household's worth
// (four friends behind one router, with room for their reconnects) but never more than half
// of all the links, so that one address can never take every place.
int LinksPerAddress(int given, const QHostAddress& listen, int total);

// Links held, in all and per remote address (0: no cap of its own). Admit says why a new link is turned away, or
// nothing when it may stay (and then counts it until Release).
class LinkCaps {
public:
    LinkCaps(int total, int perAddress) : m_total(total), m_perAddress(perAddress) {}
    std::optional<std::string> Admit(const std::string& address);
    void Release(const std::string& address);
    int Held() const { return m_held; }

private:
    int m_total;
    int m_perAddress;
    int m_held = 0;
    std::map<std::string, int> m_byAddress;
};

// The rules every link of an open port lives by, from the moment it is accepted: the caps on
// links in all and per address, the time it has to send its entry (or login) request, and the
// bound on its unsent output.
struct GateLimits {
    int maxLinks = 16;
    int maxLinksPerAddress = 0;   // 0: no cap of its own
    int64_t entryLimitMs = 10000;
    int64_t outputLimit = 1 << 20;
};

class Gate {
public:
    explicit Gate(GateLimits limits);
    // A new link from `address` at `nowMs`: why it is turned away, or nothing when it is held
    // (and counted by the caps until Close).
    std::optional<std::string> Open(int link, const std::string& address, int64_t nowMs);
    // Its entry (or login) request has come in: no time limit any more.
    void Entered(int link);
    // The link is gone; its place is free again. A link not held is ignored.
    void Close(int link);
    // Held links without an entry request whose time is up, in the order they were numbered.
    std::vector<int> Late(int64_t nowMs) const;
    // Whether this much unsent output is past the bound: a client that does not read costs
    // no more than that.
    bool OverBound(int64_t unsent) const { return unsent > m_limits.outputLimit; }
    int Held() const { return m_caps.Held(); }
    const GateLimits& Limits() const { return m_limits; }

private:
    struct Entry {
        std::string address;
        int64_t openedAt = 0;
        bool entered = false;
    };
    GateLimits m_limits;
    LinkCaps m_caps;
    std::map<int, Entry> m_held;
};

// Failed entries per remote address: after `failures` of them within `windowMs`, the address's
// next entries are refused at once, without a password check, until the oldest failure is out
// of the window. Counted by address and never by key, so that a stranger guessing a friend's
// password never locks the friend out.
class GuessLimit {
public:
    GuessLimit(int failures = 5, int64_t windowMs = 60000) : m_failures(failures), m_windowMs(windowMs) {}
    bool Blocked(const std::string& address, int64_t nowMs);
    void Failed(const std::string& address, int64_t nowMs);
    int Failures() const { return m_failures; }
    int64_t WindowMs() const { return m_windowMs; }
    // Addresses with a failure on record (stale ones included until they are pruned).
    size_t Addresses() const { return m_byAddress.size(); }

private:
    void Forget(std::deque<int64_t>& times, int64_t nowMs) const;

    int m_failures;
    int64_t m_windowMs;
    std::map<std::string, std::deque<int64_t>> m_byAddress;
    size_t m_pruneAt = 1024;
};

// At most `lines` lines in any `windowMs` of one link; a line beyond that is not counted.
class ChatRate {
public:
    ChatRate(int lines, int64_t windowMs) : m_lines(lines), m_windowMs(windowMs) {}
    bool Allow(int64_t nowMs);

private:
    int m_lines;
    int64_t m_windowMs;
    std::deque<int64_t> m_sent;
};

}  // namespace OpenPort
