// The relay's links: links in eight places that open, send bytes and messages, stop reading
// and go away while the clock runs and password checks end in any order. A place that opens
// again gets a new link number, as a new connection does. The bytes reach the links as a socket
// would hand them: never more than the read limit, nothing while a link is not read, and what
// waited goes on when the links say so.
//
// The input is described in RelayInput.h.
//
// Checked after every step: the messages a link hands on are those its bytes hold, in order,
// and all of them unless its login is being checked; a link whose bytes are no relay message
// is closed; before its login and while it is checked a link holds no more than a few logins'
// worth; every write is one whole message, and nothing is written to or closed on a link that
// is gone; a login with an unknown key or a wrong password is refused and its link closed; a
// link that does not read never has more unsent output than the bound; the caps count exactly
// the links held, and the hub holds exactly the names of the links that are logged in.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzAccounts.h"
#include "RelayInput.h"
#include "RelayLinks.h"

namespace {

using FuzzSupport::FuzzCheck;
using Relay::RelayLinks;
using RelayWire::Message;
using RelayWire::Type;

namespace In = RelayInput;

constexpr int64_t OutputLimit = 4096;
constexpr int64_t Backlog = 1024;

const Accounts::Book& Book()
{
    static const Accounts::Book book = FuzzSupport::CheapBook(In::Names, In::Passwords, In::BookKeys);
    return book;
}

bool Known(const Message& login)
{
    for (int k = 0; k < In::BookKeys; ++k)
        if (login.name == In::Names[k] && login.password == In::Passwords[k])
            return true;
    return false;
}

// The far end of a link as the relay sees it through its socket.
struct Peer {
    bool open = false;          // admitted and not yet gone
    bool closedByRelay = false;
    bool reading = true;        // the component takes what is written
    std::string kernel;         // sent and not yet read by the relay
    RelayWire::Reader sent;     // what the relay read, cut as a component's messages
    bool sentBad = false;
    std::vector<Message> expected;   // the messages in what the relay read, in order
    std::vector<Message> received;   // what the relay handed on
    size_t checked = 0;              // of `received`, the messages already held against `expected`
    std::deque<Message> logins;      // handed on and not yet answered
    bool refused = false;
    int64_t unsent = 0;
    std::string last;           // the last Message step's bytes, for Again
};

bool Same(const Message& a, const Message& b)
{
    return a.type == b.type && a.slot == b.slot && a.state == b.state && a.mode == b.mode && a.name == b.name
           && a.password == b.password && a.bytes == b.bytes;
}

class Run {
public:
    explicit Run(uint8_t flags) : accounts(flags & In::WithAccounts), aside(flags & In::ChecksAside)
    {
        Relay::RelayLinkOptions options;
        if (accounts)
            options.accounts = Book();
        options.maxLinks = 6;
        options.maxLinksPerAddress = 4;
        options.loginLimitMs = 2000;
        options.outputLimit = OutputLimit;
        options.backlog = Backlog;
        options.hosted = [](const std::string& name) { return name.rfind("cpu", 0) == 0; };
        links.emplace(std::move(options), Side());
    }

    void Step(uint8_t header, const uint8_t*& at, const uint8_t* end)
    {
        int& link = places[header & 7];
        const int arg = header >> 6;
        auto take = [&]() -> uint8_t { return at < end ? *at++ : 0; };
        switch (static_cast<In::Step>((header >> 3) & 7)) {
        case In::Open:
            if (!peers[link].open) {
                link = nextLink++;
                peers[link].open = !links->Open(link, "127.0.0." + std::to_string(arg + 1));
            }
            break;
        case In::Bytes: {
            const size_t length = std::min<size_t>(take(), static_cast<size_t>(end - at));
            Send(link, std::string(reinterpret_cast<const char*>(at), length));
            at += length;
            break;
        }
        case In::Message: {
            const uint8_t selector = take();
            const size_t length = std::min<size_t>(take(), static_cast<size_t>(end - at));
            const std::vector<uint8_t> encoded = RelayWire::Encode(Build(selector, at, length));
            at += length;
            peers[link].last.assign(encoded.begin(), encoded.end());
            Send(link, peers[link].last);
            break;
        }
        case In::Lost:
            if (peers[link].open) {
                peers[link].open = false;
                links->Lost(link);
            }
            break;
        case In::Time:
            for (int tick = take() & In::MostTicks; tick > 0; --tick) {
                now += 100;
                links->CloseLate();
                Drain();
            }
            break;
        case In::Reading:
            peers[link].reading = !peers[link].reading;
            break;
        case In::Finish:
            Finish(arg, take());
            break;
        case In::Again:
            for (int times = take() & In::MostAgain; times > 0 && peers[link].open; --times)
                Send(link, peers[link].last);
            break;
        }
        Settle();
    }

private:
    Relay::RelayLinkSide Side()
    {
        Relay::RelayLinkSide side{
            .now = [this] { return now; },
            .write = [this](int link, const uint8_t* bytes, size_t size) { Written(link, bytes, size); },
            .handOver = [this](int link) {
                FuzzCheck(peers.at(link).open, "nothing is handed over on a link that is gone");
            },
            .unsent = [this](int link) { return peers.at(link).unsent; },
            .close = [this](int link, bool) {
                Peer& peer = peers.at(link);
                FuzzCheck(peer.open, "a link is closed once, and only while it is held");
                peer.open = false;
                peer.closedByRelay = true;
            },
            .sweepLater = [] {},
            .log = {},
            .received = [this](int link, const Message& m) {
                Peer& peer = peers.at(link);
                peer.received.push_back(m);
                if (m.type == Type::Login)
                    peer.logins.push_back(m);
            },
            .checkAside = {},
            .readAgain = [this](int link) { readAgain.push_back(link); },
        };
        if (aside)
            side.checkAside = [this](std::function<bool()> check, std::function<void(bool)> done) {
                checks.emplace_back(std::move(check), std::move(done));
            };
        return side;
    }

    void Written(int link, const uint8_t* bytes, size_t size)
    {
        Peer& peer = peers.at(link);
        FuzzCheck(peer.open, "nothing is written to a link that is gone");
        RelayWire::Reader reader;
        reader.Feed(bytes, size);
        const std::optional<Message> m = reader.Next();
        FuzzCheck(m.has_value() && reader.Buffered() == 0, "every write is one whole message");
        if (m->type == Type::FrameArrived)
            FuzzCheck(peer.unsent <= Backlog, "no picture is written past the backlog");
        if (m->type == Type::LoginResult) {
            FuzzCheck(!peer.logins.empty(), "a login result answers a login");
            const Message login = peer.logins.front();
            peer.logins.pop_front();
            if (m->state == 2)
                FuzzCheck(!accounts || Known(login), "only a key with its password logs in");
            else
                FuzzCheck(accounts, "without accounts every login is taken");
            peer.refused = peer.refused || m->state != 2;
        }
        if (!peer.reading)
            peer.unsent += static_cast<int64_t>(size);
    }

    // Bytes from the component: they wait in the kernel until the relay reads them.
    void Send(int link, const std::string& bytes)
    {
        Peer& peer = peers[link];
        if (!peer.open)
            return;
        peer.kernel += bytes;
        Pump(link);
    }

    // The socket side's read loop: as much as the read limit lets through, bounded.
    void Pump(int link)
    {
        for (int pass = 0; pass < 64; ++pass) {
            Peer& peer = peers[link];
            if (!peer.open || peer.kernel.empty() || !links->Reading(link))
                return;
            const int64_t limit = links->ReadLimit(link);
            if (limit <= 0)
                return;
            const size_t n = static_cast<size_t>(std::min<int64_t>(limit, static_cast<int64_t>(peer.kernel.size())));
            const std::string chunk = peer.kernel.substr(0, n);
            peer.kernel.erase(0, n);
            peer.sent.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
            while (auto m = peer.sent.Next())
                peer.expected.push_back(*m);
            peer.sentBad = peer.sentBad || peer.sent.Bad();
            links->Feed(link, chunk.data(), chunk.size());
        }
    }

    // A message from the selector; the bytes are its picture, its mode, its rate.
    Message Build(uint8_t selector, const uint8_t* bytes, size_t length)
    {
        static const Type types[] = {Type::Login, Type::Logout, Type::Request, Type::Close,
                                     Type::Header, Type::Mode, Type::Frame, Type::Rate};
        Message m;
        m.type = types[selector & 7];
        const int name = (selector >> 3) & 3;
        m.slot = static_cast<uint16_t>(selector >> 6);
        if (m.type == Type::Login || m.type == Type::Request)
            m.name = In::Names[name];
        if (m.type == Type::Login)
            m.password = (selector & In::WrongPassword) ? "wrong" : In::Passwords[name];
        if (m.type == Type::Header || m.type == Type::Frame)
            m.bytes.assign(bytes, bytes + length);
        if (m.type == Type::Mode && length > 0)
            m.mode = bytes[0];
        if (m.type == Type::Rate)
            m.state = length > 0 ? bytes[0] & 1 : 0;
        return m;
    }

    void Finish(int what, uint8_t more)
    {
        switch (static_cast<In::FinishWhat>(what)) {
        case In::OldestCheck:
        case In::NewestCheck: {
            if (checks.empty())
                break;
            auto it = what == In::OldestCheck ? checks.begin() : std::prev(checks.end());
            auto [check, done] = std::move(*it);
            checks.erase(it);
            done(check());
            break;
        }
        case In::Sweep: {
            for (int link : links->Sweep()) {
                FuzzCheck(!peers[link].open, "only links that are gone are swept");
                FuzzCheck(swept.insert(link).second, "a link is swept once");
            }
            break;
        }
        case In::HostedPicture:
            links->SendAs("cpu1", Type::FrameArrived, std::vector<uint8_t>(more, 0x42));
            break;
        }
    }

    // The event loop between steps: a reading component takes what was written, and links
    // whose reading was paused are read again.
    void Drain()
    {
        for (auto& [link, peer] : peers)
            if (peer.open && peer.reading)
                peer.unsent = 0;
        std::vector<int> again;
        again.swap(readAgain);
        for (int link : again)
            Pump(link);
    }

    void Settle()
    {
        Drain();
        int held = 0;
        size_t named = 0;
        std::set<std::string> names;
        for (auto& [link, peer] : peers) {
            const auto state = links->StateOf(link);
            if (peer.open)
                FuzzCheck(state && !state->gone, "the relay holds every link that is open");
            else
                FuzzCheck(!state || state->gone, "a link that is gone is gone for the relay too");
            if (peer.refused)
                FuzzCheck(!peer.open && peer.closedByRelay, "a refused login ends its link");
            if (!peer.open)
                continue;
            ++held;
            FuzzCheck(peer.received.size() <= peer.expected.size(), "nothing is handed on that was not sent");
            for (size_t i = peer.checked; i < peer.received.size(); ++i)
                FuzzCheck(Same(peer.received[i], peer.expected[i]), "the messages handed on are the stream's, in order");
            peer.checked = peer.received.size();
            if (!state->checking) {
                FuzzCheck(peer.received.size() == peer.expected.size(), "every whole message read is handed on");
                FuzzCheck(!peer.sentBad, "a link that sends what is no relay message is closed");
                FuzzCheck(state->pending == peer.sent.Buffered(), "what waits is the message in the making");
            }
            if (!state->entered || state->checking)
                FuzzCheck(state->pending <= RelayLinks::HeldBytes, "a few logins' worth waits before a login");
            if (!peer.reading)
                FuzzCheck(peer.unsent <= OutputLimit, "a link that does not read is closed at the output bound");
            if (!state->name.empty()) {
                ++named;
                FuzzCheck(names.insert(state->name).second, "a name is logged in on one link");
            }
        }
        FuzzCheck(held == links->Held(), "the caps count the links held");
        FuzzCheck(named == links->Peers().Users(), "the hub holds the names of the links logged in");
    }

    const bool accounts;
    const bool aside;
    int64_t now = 1000;
    std::map<int, Peer> peers;    // by link number; a link once open stays here
    std::array<int, 8> places{};  // the link number in each place; 0 is never opened
    int nextLink = 1;
    std::vector<std::pair<std::function<bool()>, std::function<void(bool)>>> checks;
    std::vector<int> readAgain;
    std::set<int> swept;
    std::optional<RelayLinks> links;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Run run(data[0]);
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    while (at < end) {
        const uint8_t header = *at++;
        run.Step(header, at, end);
    }
    return 0;
}
