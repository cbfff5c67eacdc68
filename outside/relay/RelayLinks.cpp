#include "RelayLinks.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Relay {

using RelayWire::Message;
using RelayWire::Type;

namespace {

// A name as the log shows it: whatever a component sent, one line of plain characters.
std::string Printable(const std::string& name)
{
    std::string printable;
    for (char ch : name)
        printable += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    return printable;
}

}  // namespace

class RelayLinks::Busy {
public:
    explicit Busy(RelayLinks& links) : m_links(links) { ++m_links.m_depth; }
    ~Busy()
    {
        if (--m_links.m_depth == 0)
            m_links.Settle();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    RelayLinks& m_links;
};

RelayLinks::RelayLinks(RelayLinkOptions options, RelayLinkSide side)
    : m_options(std::move(options)),
      m_side(std::move(side)),
      m_hub([this](int link, const Message& m) { Send(link, m); }, [this](int link) { Replaced(link); }),
      m_gate(OpenPort::GateLimits{.maxLinks = m_options.maxLinks,
                                  .maxLinksPerAddress = m_options.maxLinksPerAddress,
                                  .entryLimitMs = m_options.loginLimitMs,
                                  .outputLimit = m_options.outputLimit})
{
    if (m_options.hosted)
        m_hub.SetHostedUser(m_options.hosted);
}

void RelayLinks::Log(const std::string& line) const
{
    if (m_side.log)
        m_side.log(line);
}

RelayLinks::Link* RelayLinks::Find(int link)
{
    const auto it = m_links.find(link);
    return it == m_links.end() ? nullptr : it->second.get();
}

const RelayLinks::Link* RelayLinks::Find(int link) const
{
    const auto it = m_links.find(link);
    return it == m_links.end() ? nullptr : it->second.get();
}

std::optional<std::string> RelayLinks::Open(int link, const std::string& address)
{
    if (m_links.count(link))
        return "link " + std::to_string(link) + " is held already";
    if (auto refusal = m_gate.Open(link, address, Now()))
        return refusal;
    auto c = std::make_unique<Link>();
    c->id = link;
    c->address = address;
    m_links[link] = std::move(c);
    return std::nullopt;
}

bool RelayLinks::Reading(int link) const
{
    const Link* c = Find(link);
    return c && !c->gone && !c->checking;
}

int64_t RelayLinks::ReadLimit(int link) const
{
    const Link* c = Find(link);
    if (!c || c->gone || c->checking)
        return 0;
    // Before its login a link is read a few logins' worth at a time, so that what it sends
    // behind its login is never more than what may wait while the login is checked.
    if (!c->entered)
        return std::max<int64_t>(0, static_cast<int64_t>(HeldBytes) - static_cast<int64_t>(Unread(*c)));
    return std::numeric_limits<int64_t>::max();
}

std::optional<RelayLinks::State> RelayLinks::StateOf(int link) const
{
    const Link* c = Find(link);
    if (!c)
        return std::nullopt;
    return State{c->gone, c->entered, c->checking, m_hub.NameOf(link), Unread(*c), c->pending.size(), c->moved,
                 c->pictures};
}

void RelayLinks::Feed(int link, const char* bytes, size_t size)
{
    Link* c = Find(link);
    if (!c || c->gone)
        return;
    Busy busy(*this);
    c->pending.append(bytes, size);
    Drain(*c);
    // While its login is checked a link is not read; what came with the login in the same read
    // waits, up to a few logins' worth. More than that is not a component's doing.
    if (!c->gone && c->checking && Unread(*c) > HeldBytes)
        Close(*c, "it sent more than " + std::to_string(HeldBytes) + " bytes while its login was checked", false);
}

void RelayLinks::Drain(Link& c)
{
    // Messages are taken off at a cursor and the buffer is cut once at the end: a burst of many
    // messages costs its length, not its length squared.
    while (!c.gone && !c.checking && Unread(c) >= RelayWire::HeadSize) {
        const auto* at = reinterpret_cast<const uint8_t*>(c.pending.data()) + c.read;
        const uint32_t length = RelayWire::BodyLength(at);
        if (length == 0 || length > RelayWire::MaxBody) {
            Close(c, "it sent what is not a relay message", false);
            break;
        }
        // Before its login nothing needs more room than a login; said at once, so that a link
        // cannot sit on its read limit until its time is up.
        if (!c.entered && length > MaxLoginBody) {
            Close(c, "its first message is longer than any login", false);
            break;
        }
        if (Unread(c) - RelayWire::HeadSize < length)
            break;
        std::optional<Message> m = RelayWire::Decode(at + RelayWire::HeadSize, length);
        if (!m) {
            Close(c, "it sent what is not a relay message", false);
            break;
        }
        c.read += RelayWire::HeadSize + length;
        if (m->type == Type::Login && m->password.size() > MaxPassword) {
            Close(c, "its login carries a password longer than any", false);
            break;
        }
        if (m_side.received)
            m_side.received(c.id, *m);
        if (m->type == Type::Login)
            Login(c, *m);
        else
            m_hub.Received(c.id, *m);  // nothing counts before the login: the hub knows
    }
    if (c.read > 0) {
        c.moved += Unread(c);
        c.pending.erase(0, c.read);
        c.read = 0;
    }
}

void RelayLinks::Login(Link& c, const Message& login)
{
    c.entered = true;
    m_gate.Entered(c.id);
    if (!m_options.accounts && !m_options.checkLogin) {
        Decided(c, login, true);
        return;
    }
    if (m_guesses.Blocked(c.address, Now())) {
        // Answered as a wrong password is, only at once and without a check.
        int leftOut = 0;
        if (!LogBlocked(c.address, leftOut)) {
            Refuse(c, std::nullopt);
            return;
        }
        Refuse(c, "login of " + Printable(login.name) + " from " + c.address + " refused at once: "
                      + std::to_string(m_guesses.Failures()) + " failed logins from its address within "
                      + std::to_string(m_guesses.WindowMs() / 1000) + " s"
                      + (leftOut > 0 ? " (and " + std::to_string(leftOut) + " more since the last line)" : ""));
        return;
    }
    if (m_options.checkLogin) {
        // The store answers later, on this thread; the link waits for it as for a hash.
        c.checking = true;
        const int id = c.id;
        m_options.checkLogin(login.name, login.password, [this, id, login](bool ok, bool guess, const std::string& refusal) {
            Link* asked = Find(id);
            if (!asked || asked->gone)
                return;
            Busy busy(*this);
            asked->checking = false;
            if (!ok && guess)
                m_guesses.Failed(asked->address, Now());
            Decided(*asked, login, ok, refusal);
            Drain(*asked);
            if (!asked->gone && m_side.readAgain)
                m_side.readAgain(id);
        });
        return;
    }
    if (!m_side.checkAside) {
        const bool ok = m_options.accounts->Check(login.name, login.password);
        if (!ok)
            m_guesses.Failed(c.address, Now());
        Decided(c, login, ok);
        return;
    }
    // The hash takes long enough to stall every picture if it ran here; the link waits for it,
    // and its later messages with it. Links are never numbered twice, so the answer finds the
    // link it was asked for, or none.
    c.checking = true;
    const Accounts::Book* book = &*m_options.accounts;
    const int id = c.id;
    m_side.checkAside([book, name = login.name, password = login.password] { return book->Check(name, password); },
                      [this, id, login](bool ok) {
                          Link* asked = Find(id);
                          if (!asked || asked->gone)
                              return;
                          Busy busy(*this);
                          asked->checking = false;
                          if (!ok)
                              m_guesses.Failed(asked->address, Now());
                          Decided(*asked, login, ok);
                          Drain(*asked);
                          // Its reading was paused for the check: what waits is read now.
                          if (!asked->gone && m_side.readAgain)
                              m_side.readAgain(id);
                      });
}

void RelayLinks::Decided(Link& c, const Message& login, bool ok, const std::string& refusal)
{
    if (!ok) {
        Refuse(c, "login of " + Printable(login.name) + " from " + c.address + " refused: " + refusal);
        return;
    }
    Log("login of " + Printable(login.name));
    m_hub.Received(c.id, login);
}

bool RelayLinks::LogBlocked(const std::string& address, int& leftOut)
{
    const int64_t now = Now();
    // Addresses that stopped guessing would pile up: the stale ones go now and then.
    if (m_blockedLog.size() >= 1024)
        std::erase_if(m_blockedLog, [&](const auto& entry) { return now - entry.second.loggedAt >= m_guesses.WindowMs(); });
    const auto [it, first] = m_blockedLog.try_emplace(address, Quieted{now, 0});
    Quieted& q = it->second;
    if (!first && now - q.loggedAt < BlockedLogMs) {
        ++q.leftOut;
        return false;
    }
    leftOut = std::exchange(q.leftOut, 0);
    q.loggedAt = now;
    return true;
}

void RelayLinks::Refuse(Link& c, const std::optional<std::string>& why)
{
    if (why)
        Log(*why);
    Message refused;
    refused.type = Type::LoginResult;
    refused.state = 0;
    Send(c.id, refused);
    if (c.gone)
        return;
    m_side.handOver(c.id);
    // A refused link has its answer; kept open it would only hold a place. The refusal's line
    // stands for the close.
    Close(c, {}, true);
}

void RelayLinks::Send(int link, const Message& message)
{
    Link* c = Find(link);
    if (!c || c->gone)
        return;
    const bool picture = message.type == Type::FrameArrived;
    // A viewer that does not keep up loses pictures, never the relay its memory.
    if (picture && m_side.unsent(link) > m_options.backlog)
        return;
    const std::vector<uint8_t> bytes = RelayWire::Encode(message);
    m_side.write(link, bytes.data(), bytes.size());
    if (picture)
        ++c->pictures;
    // What is not a picture is never dropped; a link that lets it pile up is closed instead.
    if (m_gate.OverBound(m_side.unsent(link)))
        Close(*c, "its unsent output passed " + std::to_string(m_options.outputLimit) + " bytes", false);
}

void RelayLinks::Replaced(int link)
{
    if (Link* c = Find(link); c && !c->gone)
        Close(*c, "its name logged in on another link", false);
}

void RelayLinks::Close(Link& c, const std::string& why, bool orderly)
{
    if (c.gone)
        return;
    if (!why.empty())
        Log("link " + std::to_string(c.id) + " from " + c.address + " closed: " + why);
    // Gone first: a socket that reports its end at once finds the link gone already.
    c.gone = true;
    m_gate.Close(c.id);
    m_side.close(c.id, orderly);
    m_leaving.push_back(c.id);
    m_side.sweepLater();
}

void RelayLinks::Lost(int link)
{
    Link* c = Find(link);
    if (!c || c->gone)
        return;
    Busy busy(*this);
    c->gone = true;
    m_gate.Close(c->id);
    m_leaving.push_back(c->id);
    m_side.sweepLater();
}

void RelayLinks::CloseLate()
{
    Busy busy(*this);
    for (int link : m_gate.Late(Now()))
        if (Link* c = Find(link))
            Close(*c, "no login within " + std::to_string(m_options.loginLimitMs) + " ms", true);
}

void RelayLinks::SendAs(const std::string& hostedName, Type type, const std::vector<uint8_t>& bytes)
{
    Busy busy(*this);
    m_hub.SendAs(hostedName, type, bytes);
}

void RelayLinks::Settle()
{
    // Taking a link out of the hub tells its peers, which may close more links.
    ++m_depth;
    while (!m_leaving.empty()) {
        const int link = m_leaving.front();
        m_leaving.erase(m_leaving.begin());
        const std::string name = m_hub.NameOf(link);
        m_hub.Disconnected(link);
        if (!name.empty()) {
            const Link* c = Find(link);
            Log(Printable(name) + " left the relay; " + std::to_string(c ? c->pictures : 0) + " pictures reached it");
        }
    }
    --m_depth;
}

std::vector<int> RelayLinks::Sweep()
{
    std::vector<int> dead;
    if (m_depth > 0)
        return dead;
    Settle();
    for (auto it = m_links.begin(); it != m_links.end();) {
        if (it->second->gone) {
            dead.push_back(it->first);
            it = m_links.erase(it);
        } else {
            ++it;
        }
    }
    return dead;
}

}  // namespace Relay
