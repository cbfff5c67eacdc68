#pragma once
// The relay's links without sockets: each a number, fed the bytes that arrive on it. It cuts
// them into messages, checks logins (with the game server's accounts, off the caller's thread
// when the caller can), hands the messages to the hub and writes what the hub sends, and keeps
// the rules of an open port: the link caps, the time to log in, failed logins per address, a
// few messages at most read before a login, and the bound on unsent output. What it writes and
// closes goes through the caller's RelayLinkSide.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Hub.h"
#include "net/Accounts.h"
#include "net/OpenPort.h"
#include "video/RelayWire.h"

namespace Relay {

struct RelayLinkOptions {
    int maxLinks = 256;
    int maxLinksPerAddress = 0;        // 0: no cap of its own
    int64_t loginLimitMs = 10000;      // a link not logged in by then is closed
    int64_t outputLimit = 16 * 1024 * 1024;
    // Unsent bytes of a link past which pictures for it are dropped rather than queued.
    int64_t backlog = 8 * 1024 * 1024;
    // The game server's accounts: only a key with its password logs in, so that nobody takes
    // another player's name and with it their video.
    std::optional<Accounts::Book> accounts;
    // The player store's check of a login, in place of the accounts file: answers later on the
    // caller's thread, with why a login is refused; `guess` says whether it counts as a failed
    // guess of its address (a store that cannot be reached is nobody's guess).
    std::function<void(const std::string& key, const std::string& password,
                       std::function<void(bool ok, bool guess, const std::string& refusal)> done)> checkLogin;
    // Names the relay plays itself (see Hub::SetHostedUser).
    std::function<bool(const std::string& name)> hosted;
};

// What the caller does for the links: its sockets, its clock and its log.
struct RelayLinkSide {
    std::function<int64_t()> now;  // milliseconds
    std::function<void(int link, const uint8_t* bytes, size_t size)> write;
    std::function<void(int link)> handOver;      // give what is written to the kernel now
    std::function<int64_t(int link)> unsent;     // bytes written and not yet taken by the kernel
    // Ends the link: orderly after what was written (a refused login, a late one), or at once.
    std::function<void(int link, bool orderly)> close;
    // A link is gone: Sweep it once the caller's turn is over.
    std::function<void()> sweepLater;
    std::function<void(const std::string& line)> log;
    // Every message taken off a link, before it is handled. May be empty.
    std::function<void(int link, const RelayWire::Message& message)> received;
    // Runs `check` (a password hash: a good part of a second) away from the caller's thread and
    // later calls `done` with its answer on it. Empty: the check runs at once, here.
    std::function<void(std::function<bool()> check, std::function<void(bool)> done)> checkAside;
    // The link's reading, paused for a check, goes on (what waits in the kernel is read).
    std::function<void(int link)> readAgain;
};

class RelayLinks {
public:
    RelayLinks(RelayLinkOptions options, RelayLinkSide side);

    // Longest password a login may carry, and so the longest login body.
    static constexpr size_t MaxPassword = 256;
    static constexpr size_t MaxLoginBody = 1 + RelayWire::MaxName + 1 + MaxPassword;
    // Logins' worth of bytes a link may have waiting before its login or while it is checked;
    // more while checked closes it.
    static constexpr int HeldWhileChecking = 4;
    static constexpr size_t HeldBytes = HeldWhileChecking * (RelayWire::HeadSize + MaxLoginBody);

    // A new link from `address`: why it is turned away, or nothing when it is kept.
    std::optional<std::string> Open(int link, const std::string& address);
    // Whether bytes of the link are read at all: not when it is gone, nor while its login is
    // checked (what it sends meanwhile waits in the kernel).
    bool Reading(int link) const;
    // How many bytes of the link may be read now: none when it is not read, a few logins' worth
    // before its login, any number after.
    int64_t ReadLimit(int link) const;
    // Bytes that arrived on the link: every whole message is handled at once, the rest waits.
    void Feed(int link, const char* bytes, size_t size);
    // The remote end closed the link or it broke.
    void Lost(int link);
    // Closes the links not logged in when their time is up.
    void CloseLate();
    // Forgets the links that are gone; returns their numbers for the caller to let go.
    std::vector<int> Sweep();

    // The hosted users' side: who watches them, and their pictures sent to those who do.
    std::vector<std::string> HostedWatched() const { return m_hub.HostedWatched(); }
    bool HostedWantsFull(const std::string& name) const { return m_hub.HostedWantsFull(name); }
    void SendAs(const std::string& hostedName, RelayWire::Type type, const std::vector<uint8_t>& bytes);

    // What a link stands at, for the caller's checks and the tests.
    struct State {
        bool gone = false;
        bool entered = false;     // it has sent a login
        bool checking = false;    // its password is being checked
        std::string name;         // logged in as, empty when not
        size_t pending = 0;       // bytes not yet taken as messages
        size_t held = 0;          // bytes its buffer holds, taken or not
        uint64_t moved = 0;       // bytes ever moved to the front of its buffer
        long long pictures = 0;   // pictures written to it
    };
    std::optional<State> StateOf(int link) const;
    int Held() const { return m_gate.Held(); }
    // Who is logged in and linked to whom.
    const Relay::Hub& Peers() const { return m_hub; }

private:
    struct Link {
        int id = 0;
        std::string address;    // of the remote end, as counted by the link caps
        std::string pending;    // bytes read and not yet handled, from `read` on
        size_t read = 0;        // of `pending`, the bytes already handled
        uint64_t moved = 0;
        bool entered = false;
        bool checking = false;  // its password is being checked: later messages wait
        bool gone = false;
        long long pictures = 0;
    };
    // Keeps the hub from being entered twice: links closed while it is at work leave it once
    // it is done.
    class Busy;

    Link* Find(int link);
    const Link* Find(int link) const;
    static size_t Unread(const Link& c) { return c.pending.size() - c.read; }
    // Handles the link's whole messages, as long as it may, and cuts its buffer once.
    void Drain(Link& c);
    void Login(Link& c, const RelayWire::Message& login);
    // A login whose password is known to be right or wrong.
    void Decided(Link& c, const RelayWire::Message& login, bool ok,
                 const std::string& refusal = "unknown key or wrong password");
    // Answers a refused login and closes its link; `why` is logged when there is one.
    void Refuse(Link& c, const std::optional<std::string>& why);
    // Whether a login refused at once from `address` is logged now; otherwise it is counted in
    // `leftOut` of the next line.
    bool LogBlocked(const std::string& address, int& leftOut);
    void Send(int link, const RelayWire::Message& message);
    // The hub logged this link out for a newer login of its name.
    void Replaced(int link);
    // Closes the link, logging why unless `why` is empty.
    void Close(Link& c, const std::string& why, bool orderly);
    // Takes the closed links out of the hub, once nothing else is at work in it.
    void Settle();
    int64_t Now() const { return m_side.now(); }
    void Log(const std::string& line) const;

    RelayLinkOptions m_options;
    RelayLinkSide m_side;
    Relay::Hub m_hub;
    // By number; a record stays until Sweep, so that a link that goes while one of its own
    // messages is handled is still there when the handling returns.
    std::map<int, std::unique_ptr<Link>> m_links;
    OpenPort::Gate m_gate;
    OpenPort::GuessLimit m_guesses;
    // A guesser's every link refused at once would be a line: a line a second per address,
    // with the count of those left out.
    struct Quieted {
        int64_t loggedAt = 0;
        int leftOut = 0;
    };
    std::map<std::string, Quieted> m_blockedLog;
    static constexpr int64_t BlockedLogMs = 1000;
    std::vector<int> m_leaving;  // closed, still to leave the hub
    int m_depth = 0;
};

}  // namespace Relay
