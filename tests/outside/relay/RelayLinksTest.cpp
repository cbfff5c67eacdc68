// The relay's links without sockets: bytes fed per link, and what is written, closed and
// checked aside seen through a recording side whose clock and unsent counts the test sets.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RelayLinks.h"
#include "net/Accounts.h"

namespace {

using Relay::RelayLinks;
using RelayWire::Message;
using RelayWire::Type;

// Everything the links ask of their caller, kept in order.
struct Recorder {
    struct Event {
        enum Kind { Write, Close } kind;
        int link = 0;
        Message message;   // of a write
        bool orderly = false;
    };
    struct Check {
        std::function<bool()> check;
        std::function<void(bool)> done;
    };

    int64_t now = 0;
    std::vector<Event> events;
    std::map<int, int64_t> unsent;
    std::map<int, bool> notReading;  // links whose far end takes nothing: all they are sent stays unsent
    std::vector<std::pair<int, Message>> received;
    std::vector<int> readAgain;
    std::vector<std::string> log;
    bool aside = false;  // checks wait in `checks` for Finish; otherwise the links run them at once
    std::vector<Check> checks;

    Relay::RelayLinkSide Side()
    {
        Relay::RelayLinkSide side{
            .now = [this] { return now; },
            .write = [this](int link, const uint8_t* bytes, size_t size) {
                RelayWire::Reader reader;
                reader.Feed(bytes, size);
                const auto m = reader.Next();
                ASSERT_TRUE(m) << "one whole message per write";
                EXPECT_EQ(reader.Buffered(), 0u);
                events.push_back({Event::Write, link, *m});
                if (notReading[link])
                    unsent[link] += static_cast<int64_t>(size);
            },
            .handOver = [](int) {},
            .unsent = [this](int link) { return unsent[link]; },
            .close = [this](int link, bool orderly) { events.push_back({Event::Close, link, {}, orderly}); },
            .sweepLater = [] {},
            .log = [this](const std::string& line) { log.push_back(line); },
            .received = [this](int link, const Message& m) { received.emplace_back(link, m); },
            .checkAside = {},
            .readAgain = [this](int link) { readAgain.push_back(link); },
        };
        if (aside)
            side.checkAside = [this](std::function<bool()> check, std::function<void(bool)> done) {
                checks.push_back({std::move(check), std::move(done)});
            };
        return side;
    }

    void Finish(size_t i)
    {
        ASSERT_LT(i, checks.size());
        Check c = std::move(checks[i]);
        ASSERT_TRUE(c.done) << "check " << i << " finished twice";
        checks[i] = Check{};
        c.done(c.check());
    }

    std::vector<Message> Written(int link, std::optional<Type> type = std::nullopt) const
    {
        std::vector<Message> out;
        for (const Event& e : events)
            if (e.kind == Event::Write && e.link == link && (!type || e.message.type == *type))
                out.push_back(e.message);
        return out;
    }
    int Closes(int link) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const Event& e) { return e.kind == Event::Close && e.link == link; }));
    }
    // Whether the link's one close was orderly and came after everything written to it;
    // nothing when it was not closed exactly once.
    std::optional<bool> ClosedOrderly(int link) const
    {
        if (Closes(link) != 1)
            return std::nullopt;
        bool closed = false;
        bool orderly = false;
        for (const Event& e : events)
            if (e.link == link) {
                if (closed)
                    return std::nullopt;  // written after its close
                if (e.kind == Event::Close) {
                    closed = true;
                    orderly = e.orderly;
                }
            }
        return orderly;
    }
    std::vector<Type> ReceivedOn(int link) const
    {
        std::vector<Type> out;
        for (const auto& [l, m] : received)
            if (l == link)
                out.push_back(m.type);
        return out;
    }
};

std::string Wire(const Message& m)
{
    const std::vector<uint8_t> bytes = RelayWire::Encode(m);
    return std::string(bytes.begin(), bytes.end());
}

std::string Login(const std::string& name, const std::string& password = {})
{
    Message m;
    m.type = Type::Login;
    m.name = name;
    m.password = password;
    return Wire(m);
}

std::string Request(uint16_t slot, const std::string& peer)
{
    Message m;
    m.type = Type::Request;
    m.slot = slot;
    m.name = peer;
    return Wire(m);
}

std::string Bytes(Type type, uint16_t slot, size_t size, uint8_t fill = 0x5a)
{
    Message m;
    m.type = type;
    m.slot = slot;
    m.bytes.assign(size, fill);
    return Wire(m);
}

// A head that announces a body of `length`, and no body.
std::string Head(uint32_t length)
{
    std::string head(RelayWire::HeadSize, '\0');
    for (size_t i = 0; i < head.size(); ++i)
        head[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return head;
}

// Two accounts, hashed at the least cost libsodium takes.
const Accounts::Book& Book()
{
    static const Accounts::Book book = [] {
        QTemporaryDir dir;
        const std::string path = dir.filePath("accounts").toStdString();
        std::string error;
        for (const char* key : {"alice", "bob"})
            if (!Accounts::Store(path, key, std::string(key) + "-pw", {1, 8192}, error))
                ADD_FAILURE() << error;
        auto loaded = Accounts::Book::Load(path, error);
        if (!loaded)
            ADD_FAILURE() << error;
        return loaded ? *loaded : Accounts::Book{};
    }();
    return book;
}

class RelayLinksTest : public ::testing::Test {
protected:
    void Start(Relay::RelayLinkOptions options = {})
    {
        const bool aside = side.aside;
        side = Recorder{};
        side.aside = aside;
        links = std::make_unique<RelayLinks>(std::move(options), side.Side());
    }
    static Relay::RelayLinkOptions WithAccounts(Relay::RelayLinkOptions options = {})
    {
        options.accounts = Book();
        return options;
    }
    void Open(int link, const std::string& address = "10.0.0.1")
    {
        const auto refusal = links->Open(link, address);
        ASSERT_FALSE(refusal) << *refusal;
    }
    void Feed(int link, const std::string& bytes) { links->Feed(link, bytes.data(), bytes.size()); }
    bool Gone(int link) const { return links->StateOf(link)->gone; }
    bool Logged(const std::string& part) const
    {
        return std::any_of(side.log.begin(), side.log.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // alice on link 1 and bob on link 2, linked in their slots 1.
    void LinkAliceAndBob()
    {
        Open(1);
        Open(2);
        Feed(1, Login("alice") + Request(1, "bob"));
        Feed(2, Login("bob") + Request(1, "alice"));
        ASSERT_GE(links->Peers().StateOf(2, 1), Relay::SlotState::Reduced);
    }

    Recorder side;
    std::unique_ptr<RelayLinks> links;
};

}  // namespace

TEST_F(RelayLinksTest, ABurstOfManyMessagesCostsItsLengthAndLeavesNothingBehind)
{
    // 6 MiB of small frames in one read, in reads of Qt's buffer size and in odd pieces that
    // split heads and bodies alike. Bytes moved to the front of a link's buffer are the work a
    // reader that cut each message off the front would do a thousandfold.
    constexpr size_t Burst = 6 * 1024 * 1024;
    const std::string frame = Bytes(Type::Frame, 1, 1000);
    std::string burst;
    while (burst.size() + frame.size() <= Burst)
        burst += frame;
    const size_t frames = burst.size() / frame.size();
    for (const size_t piece : {burst.size(), size_t{64 * 1024}, size_t{4093}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Start();
        LinkAliceAndBob();
        side.events.clear();
        size_t mostHeld = 0;
        for (size_t at = 0; at < burst.size(); at += piece) {
            Feed(2, burst.substr(at, piece));
            mostHeld = std::max(mostHeld, links->StateOf(2)->held);
        }
        EXPECT_EQ(side.Written(1, Type::FrameArrived).size(), frames) << "every frame reaches the peer";
        const auto state = links->StateOf(2);
        EXPECT_EQ(state->pending, 0u);
        EXPECT_LE(state->moved, burst.size());
        EXPECT_LT(mostHeld, piece + frame.size()) << "a link holds what it was given and one message in the making";
    }
}

TEST_F(RelayLinksTest, MessagesBehindALoginWaitForItsPasswordCheck)
{
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        side.aside = true;
        Start(WithAccounts({.loginLimitMs = 1000}));
        Open(1);
        const std::string third = Request(3, "dave");
        Feed(1, Login("alice", right ? "alice-pw" : "wrong") + Request(1, "bob") + Request(2, "carol") + third.substr(0, 5));

        // Only the login is taken; the rest waits, the link is not read, and it is not late.
        ASSERT_EQ(side.checks.size(), 1u);
        EXPECT_EQ(side.ReceivedOn(1), std::vector<Type>{Type::Login});
        EXPECT_FALSE(links->Reading(1));
        EXPECT_EQ(links->ReadLimit(1), 0);
        EXPECT_TRUE(links->StateOf(1)->checking);
        EXPECT_TRUE(side.events.empty());
        side.now = 60000;
        links->CloseLate();
        EXPECT_EQ(side.Closes(1), 0);
        Feed(1, third.substr(5));  // what a read in flight still brings

        side.Finish(0);
        const auto written = side.Written(1);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front().type, Type::LoginResult);
        EXPECT_EQ(written.front().state, right ? 2 : 0);
        if (right) {
            // Then the waiting requests, in the order they came, and reading goes on.
            EXPECT_EQ(side.ReceivedOn(1), (std::vector<Type>{Type::Login, Type::Request, Type::Request, Type::Request}));
            EXPECT_EQ(side.Written(1, Type::UserState).size(), 3u);
            EXPECT_EQ(links->StateOf(1)->name, "alice");
            EXPECT_EQ(links->StateOf(1)->pending, 0u);
            EXPECT_TRUE(links->Reading(1));
            EXPECT_EQ(side.readAgain, std::vector<int>{1});
            EXPECT_EQ(side.Closes(1), 0);
        } else {
            // Answered and closed; nothing behind the login is handled.
            EXPECT_EQ(side.ReceivedOn(1).size(), 1u);
            EXPECT_EQ(written.size(), 1u);
            EXPECT_EQ(side.ClosedOrderly(1), true);
            EXPECT_TRUE(side.readAgain.empty());
            EXPECT_EQ(links->Held(), 0);
        }
    }
}

TEST_F(RelayLinksTest, ALinkThatPoursInputWhileItsLoginIsCheckedIsClosed)
{
    // What a component can send with its login fits; a megabyte behind it does not. The
    // check's answer, when it comes, finds the link gone and touches nothing.
    side.aside = true;
    Start(WithAccounts());
    Open(1);
    Open(2);
    Feed(1, Login("alice", "alice-pw") + Request(1, "bob") + Request(2, "carol"));
    Feed(2, Login("bob", "bob-pw") + Bytes(Type::Frame, 1, 1024 * 1024));
    ASSERT_EQ(side.checks.size(), 2u);
    EXPECT_EQ(side.Closes(1), 0);
    EXPECT_EQ(side.ClosedOrderly(2), false);
    EXPECT_TRUE(Logged("while its login was checked"));
    EXPECT_EQ(links->Held(), 1);

    side.Finish(1);
    EXPECT_TRUE(side.Written(2).empty());
    EXPECT_EQ(links->Peers().Users(), 0u);
    side.Finish(0);
    EXPECT_EQ(links->StateOf(1)->name, "alice");
}

TEST_F(RelayLinksTest, BeforeItsLoginALinkIsReadAFewLoginsAtATime)
{
    Start();
    Open(1);
    EXPECT_EQ(links->ReadLimit(1), static_cast<int64_t>(RelayLinks::HeldBytes));
    const std::string login = Login("alice");
    Feed(1, login.substr(0, 6));
    EXPECT_EQ(links->ReadLimit(1), static_cast<int64_t>(RelayLinks::HeldBytes) - 6);
    Feed(1, login.substr(6));
    EXPECT_EQ(links->StateOf(1)->name, "alice");
    EXPECT_GT(links->ReadLimit(1), int64_t{RelayWire::MaxBody}) << "logged in, a link is read at will";

    // A head is enough to tell that what follows is no login, or no message at all.
    const std::string longestLogin = Login(std::string(RelayWire::MaxName, 'a'), std::string(RelayLinks::MaxPassword, 'p'));
    ASSERT_EQ(longestLogin.size(), RelayWire::HeadSize + RelayLinks::MaxLoginBody);
    const struct Case {
        const char* what;
        std::string bytes;
        bool closed;
    } cases[] = {
        {"the longest login", longestLogin, false},
        {"a head longer than any login", Head(RelayLinks::MaxLoginBody + 1), true},
        {"a head past the longest message", Head(RelayWire::MaxBody + 1), true},
        {"an empty body", Head(0), true},
        {"an unknown type", Head(1) + "\x7f", true},
        {"a login with a password too long", Login("alice", std::string(RelayLinks::MaxPassword + 1, 'p')), true},
    };
    int link = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(++link);
        Feed(link, c.bytes);
        EXPECT_EQ(side.Closes(link), c.closed ? 1 : 0);
        EXPECT_EQ(Gone(link), c.closed);
        EXPECT_TRUE(side.Written(link, Type::LoginResult).size() == (c.closed ? 0u : 1u));
    }
    // Logged in, a long password in a new login closes the link just the same.
    Feed(1, Login("alice", std::string(RelayLinks::MaxPassword + 1, 'p')));
    EXPECT_TRUE(Gone(1));
}

TEST_F(RelayLinksTest, ARefusedLoginIsAnsweredOnceAndItsLinkClosed)
{
    // A flood of logins behind a refused one gets one answer, and the link goes.
    struct Case {
        const char* what;
        std::string login;
    } cases[] = {
        {"wrong password", Login("alice", "bob-pw")},
        {"unknown key", Login("mallory", "alice-pw")},
        {"no password", Login("bob")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(WithAccounts());
        Open(1);
        std::string flood;
        for (int i = 0; i < 4; ++i)
            flood += c.login;
        Feed(1, flood);
        const auto written = side.Written(1);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].type, Type::LoginResult);
        EXPECT_EQ(written[0].state, 0);
        EXPECT_EQ(side.ClosedOrderly(1), true);
        EXPECT_TRUE(Gone(1));
        EXPECT_EQ(links->Held(), 0);
        EXPECT_EQ(links->Peers().Users(), 0u);
        EXPECT_TRUE(Logged("refused: unknown key or wrong password"));
    }
}

TEST_F(RelayLinksTest, FailedLoginsFromOneAddressAreRefusedAtOnceUntilTheyAge)
{
    side.aside = true;
    Start(WithAccounts());
    const OpenPort::GuessLimit limit;
    int link = 0;
    auto guess = [&](const std::string& address, const std::string& password) {
        Open(++link, address);
        Feed(link, Login("alice", password));
        if (links->StateOf(link)->checking)
            side.Finish(side.checks.size() - 1);
        return side.Written(link, Type::LoginResult).at(0).state;
    };
    for (int i = 0; i < limit.Failures(); ++i)
        EXPECT_EQ(guess("10.0.0.9", "guess"), 0);
    const size_t checked = side.checks.size();
    // The right password from that address is refused now, without a check; another address
    // is checked as before.
    EXPECT_EQ(guess("10.0.0.9", "alice-pw"), 0);
    EXPECT_EQ(side.checks.size(), checked);
    EXPECT_EQ(side.ClosedOrderly(link), true);
    EXPECT_TRUE(Logged("refused at once"));
    // A guesser that goes on is refused just the same, and logged once a second, with the
    // count of those left out.
    const size_t lines = side.log.size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guess("10.0.0.9", "guess"), 0);
    EXPECT_EQ(side.log.size(), lines);
    EXPECT_EQ(links->Held(), 0);
    side.now += 1000;
    EXPECT_EQ(guess("10.0.0.9", "guess"), 0);
    ASSERT_EQ(side.log.size(), lines + 1);
    EXPECT_NE(side.log.back().find("(and 3 more since the last line)"), std::string::npos) << side.log.back();
    EXPECT_EQ(guess("10.0.0.10", "alice-pw"), 2);
    EXPECT_EQ(side.checks.size(), checked + 1);
    side.now += limit.WindowMs();
    EXPECT_EQ(guess("10.0.0.9", "alice-pw"), 2);
}

TEST_F(RelayLinksTest, LinksThatGoAreLeftByTheHubOnceAndSweptOnce)
{
    // A link lost, one closed at the login limit, one whose name logs in again elsewhere: each
    // leaves the hub, its peers are told, its place is free and it is swept once.
    Start({.loginLimitMs = 1000});
    LinkAliceAndBob();
    Open(3);
    Open(4);
    Feed(4, Login("bob"));
    EXPECT_EQ(side.ClosedOrderly(2), false) << "the older link of a name goes at once";
    EXPECT_EQ(links->Peers().StateOf(1, 1), Relay::SlotState::Requested) << "alice waits for bob again";
    links->Lost(1);
    links->Lost(1);
    side.now = 1000;
    links->CloseLate();
    EXPECT_EQ(side.ClosedOrderly(3), true);
    EXPECT_TRUE(Logged("no login within 1000 ms"));
    EXPECT_EQ(links->Held(), 1);
    EXPECT_EQ(links->Peers().Users(), 1u);
    EXPECT_EQ(links->Sweep(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(links->Sweep().empty());
    Feed(1, Request(1, "bob"));
    EXPECT_FALSE(links->StateOf(1));
    EXPECT_EQ(links->StateOf(4)->name, "bob");
}

TEST_F(RelayLinksTest, AViewerThatDoesNotReadLosesPicturesThenIsClosedAtTheBound)
{
    constexpr int64_t Backlog = 10 * 1024;
    constexpr int64_t Bound = 40 * 1024;
    Start({.outputLimit = Bound, .backlog = Backlog});
    LinkAliceAndBob();
    side.notReading[1] = true;
    // Pictures stop at the backlog; headers are never dropped, so they pile up to the bound.
    for (int i = 0; i < 20; ++i)
        Feed(2, Bytes(Type::Frame, 1, 1000));
    const long long pictures = links->StateOf(1)->pictures;
    EXPECT_LE(static_cast<int64_t>(pictures) * 1000, Backlog + 1000 + 64);
    EXPECT_GE(static_cast<int64_t>(pictures) * 1000, Backlog);
    for (int i = 0; i < 20 && !Gone(1); ++i)
        Feed(2, Bytes(Type::Header, 1, 4000));
    EXPECT_EQ(side.ClosedOrderly(1), false);
    EXPECT_LE(side.unsent[1], Bound + 4100);
    EXPECT_TRUE(Logged("unsent output passed"));
    EXPECT_TRUE(Logged("alice left the relay"));
    EXPECT_EQ(links->Peers().StateOf(2, 1), Relay::SlotState::Requested) << "bob is told alice is gone";
    EXPECT_FALSE(Gone(2));
}
