// The server's links without sockets: bytes fed per link, and what is written, closed and
// checked aside seen through a recording side whose clock and unsent counts the test sets.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/Accounts.h"
#include "net/Links.h"
#include "table/Messages.h"
#include "wire/Commands.h"
#include "wire/Fields.h"

namespace {

using Server::Links;

// The far ends of the links: what was written to each, whether it was closed, and how much of
// it is still unsent (all of it for a client that does not read).
struct Ends {
    std::map<int, std::vector<Packet>> written;
    std::map<int, bool> closed;
    bool reading = true;
    std::vector<std::string> log;

    Server::LinkSide Side()
    {
        return Server::LinkSide{
            .now = [] { return int64_t{1000}; },
            .write = [this](int link, const Packet& p) { written[link].push_back(p); },
            .handOver = [](int) {},
            .unsent = [this](int link) {
                return reading ? int64_t{0} : static_cast<int64_t>(written[link].size()) * PacketSize;
            },
            .close = [this](int link, bool) { closed[link] = true; },
            .sweepLater = [] {},
            .received = [](int, const Packet&) {},
            .turnTaken = [] {},
        };
    }
};

Packet EntryRequest(const std::string& key, bool reconnect)
{
    Packet p = Wire::NewPacket(Command::Entry);
    std::copy(key.begin(), key.end(), p.begin() + Field::EntryRequest::Key);
    if (reconnect)
        p[Field::EntryRequest::Reconnect] = Field::EntryRequest::ReconnectMark;
    return p;
}

TEST(Links, ARefusedRequestIsAnsweredOnceAndItsLinkClosed)
{
    // Requests the server answers without seating the link: a full table, a start that failed,
    // a refused reconnect, a reconnect with a session code nobody was sent. A flood of them
    // gets one answer, whether the client reads or not, and the link goes.
    struct Case {
        const char* what;
        int bots;
        int outcome;
        bool refuseReconnects;
        bool reconnect;
    } cases[] = {
        {"table full", 4, 1, false, false},
        {"start failed", 3, 2, false, false},
        {"reconnects refused", 3, 1, true, true},
        {"unknown session code", 3, 1, false, true},
    };
    constexpr int Requests = 40;
    for (const Case& c : cases) {
        for (const bool reading : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (reading ? ", reading" : ", not reading"));
            Ends ends;
            ends.reading = reading;
            Server::LinkOptions options;
            options.outcome = c.outcome;
            options.refuseReconnects = c.refuseReconnects;
            options.outputLimit = 8 * PacketSize;
            Server::TableConfig table;
            table.bots = c.bots;
            Links links(options, table, [&ends](const std::string& line) { ends.log.push_back(line); }, ends.Side());
            ASSERT_FALSE(links.Open(1, "127.0.0.1"));
            std::string flood;
            const Packet request = EntryRequest("flood", c.reconnect);
            for (int i = 0; i < Requests; ++i)
                flood.append(reinterpret_cast<const char*>(request.data()), PacketSize);
            links.Feed(1, flood.data(), flood.size());

            const auto& written = ends.written[1];
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written[0][Wire::CommandByte], c.reconnect ? Command::ReconnectResult : Command::Entry);
            EXPECT_TRUE(ends.closed[1]);
            EXPECT_TRUE(links.StateOf(1)->gone);
            EXPECT_EQ(links.Held(), 0);
        }
    }
}

// ---------------------------------------------------------------- a recording side

// Everything Links asks of its caller, kept in order: writes, hand-overs and closes per link,
// the packets it read, the checks it put aside (they finish when the test says), and a clock
// and unsent counts the test sets.
struct Recorder {
    struct Event {
        enum Kind { Write, HandOver, Close } kind;
        int link = 0;
        Packet packet{};
        bool orderly = false;
    };
    struct Check {
        std::function<bool()> check;
        std::function<void(bool)> done;
    };

    int64_t now = 0;
    std::vector<Event> events;
    std::map<int, int64_t> unsent;
    std::vector<std::pair<int, Packet>> received;
    int sweepsAsked = 0;
    bool aside = false;  // checks wait in `checks` for Finish; otherwise Links runs them itself
    std::vector<Check> checks;
    std::vector<int> readAgain;  // links whose paused reading was to go on

    Server::LinkSide Side()
    {
        Server::LinkSide side{
            .now = [this] { return now; },
            .write = [this](int link, const Packet& p) { events.push_back({Event::Write, link, p}); },
            .handOver = [this](int link) { events.push_back({Event::HandOver, link}); },
            .unsent = [this](int link) { return unsent[link]; },
            .close = [this](int link, bool orderly) { events.push_back({Event::Close, link, Packet{}, orderly}); },
            .sweepLater = [this] { ++sweepsAsked; },
            .received = [this](int link, const Packet& p) { received.emplace_back(link, p); },
            .turnTaken = [] {},
        };
        if (aside)
            side.checkAside = [this](std::function<bool()> check, std::function<void(bool)> done) {
                checks.push_back({std::move(check), std::move(done)});
            };
        side.readAgain = [this](int link) { readAgain.push_back(link); };
        return side;
    }

    // The check put aside `i`-th ends with its own answer (which may put another check aside).
    void Finish(size_t i)
    {
        ASSERT_LT(i, checks.size());
        Check c = std::move(checks[i]);
        ASSERT_TRUE(c.done) << "check " << i << " finished twice";
        checks[i] = Check{};
        c.done(c.check());
    }

    std::vector<Packet> Written(int link, int command = -1) const
    {
        std::vector<Packet> out;
        for (const Event& e : events)
            if (e.kind == Event::Write && e.link == link && (command < 0 || e.packet[Wire::CommandByte] == command))
                out.push_back(e.packet);
        return out;
    }
    int Count(Event::Kind kind, int link) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const Event& e) { return e.kind == kind && e.link == link; }));
    }
    int Closes(int link) const { return Count(Event::Close, link); }
    // Whether the link's one close was orderly; nothing when it was not closed exactly once.
    std::optional<bool> ClosedOrderly(int link) const
    {
        if (Closes(link) != 1)
            return std::nullopt;
        for (const Event& e : events)
            if (e.kind == Event::Close && e.link == link)
                return e.orderly;
        return std::nullopt;
    }
    std::vector<Packet> ReceivedOn(int link) const
    {
        std::vector<Packet> out;
        for (const auto& [l, p] : received)
            if (l == link)
                out.push_back(p);
        return out;
    }
};

// ---------------------------------------------------------------- packets a client sends

Packet Entry(const std::string& key, const std::string& password = {})
{
    Packet p = Wire::NewPacket(Command::Entry);
    std::copy(key.begin(), key.end(), p.begin() + Field::EntryRequest::Key);
    std::copy(password.begin(), password.end(), p.begin() + Field::EntryRequest::Password);
    return p;
}

Packet Reconnect(const std::string& key, uint16_t code, const std::string& password = {})
{
    Packet p = Entry(key, password);
    p[Field::EntryRequest::Reconnect] = Field::EntryRequest::ReconnectMark;
    p[Field::EntryRequest::ReconnectSessionCode] = static_cast<uint8_t>(code & 0xFF);
    p[Field::EntryRequest::ReconnectSessionCode + 1] = static_cast<uint8_t>(code >> 8);
    return p;
}

Packet ChatLine(const std::string& text)
{
    Packet p = Wire::NewPacket(Command::Chat);
    std::copy(text.begin(), text.end(), p.begin() + Field::Chat::Text);
    return p;
}

Packet ReadyRequest()
{
    Packet p = Wire::NewPacket(Command::Departure);
    p[Field::Request::Kind] = 1;
    return p;
}

uint16_t CodeOf(const Packet& p)
{
    return static_cast<uint16_t>(p[Wire::SessionCodeByte] | p[Wire::SessionCodeByte + 1] << 8);
}

std::string TextAt(const Packet& p, int at, int width)
{
    return std::string(reinterpret_cast<const char*>(p.data()) + at, static_cast<size_t>(Wire::FieldLength(p, at, width)));
}

std::string ChatText(const Packet& p) { return TextAt(p, Field::Chat::Text, Field::Chat::TextLast - Field::Chat::Text + 1); }

std::string Bytes(const std::vector<Packet>& packets)
{
    std::string bytes;
    for (const Packet& p : packets)
        bytes.append(reinterpret_cast<const char*>(p.data()), PacketSize);
    return bytes;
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

// ---------------------------------------------------------------- the fixture

class LinksTest : public ::testing::Test {
protected:
    // A table whose computer players are quick; `bots` of them, the rest of the seats for humans.
    static Server::TableConfig Table(int bots)
    {
        Server::TableConfig t;
        t.bots = bots;
        t.seed = 7;
        t.botLevel = 1;
        t.botDelayMs = 100;
        t.turnSeconds = 2;
        return t;
    }

    // Starts afresh: a new recorder (keeping whether checks go aside) and new links.
    void Start(Server::LinkOptions options = {}, int bots = 3)
    {
        const bool aside = side.aside;
        side = Recorder{};
        side.aside = aside;
        log.clear();
        links = std::make_unique<Links>(std::move(options), Table(bots),
                                        [this](const std::string& line) { log.push_back(line); }, side.Side());
    }
    static Server::LinkOptions WithAccounts(Server::LinkOptions options = {})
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
    void Feed(int link, const Packet& p) { Feed(link, Bytes({p})); }
    // Opens the link and enters with the key; the seat it got (or -1).
    int Seat(int link, const std::string& key, const std::string& password = {}, const std::string& address = "10.0.0.1")
    {
        Open(link, address);
        Feed(link, Entry(key, password));
        return SeatOf(link);
    }
    int SeatOf(int link) const
    {
        const auto state = links->StateOf(link);
        return state ? state->seat : -99;
    }
    bool Gone(int link) const
    {
        const auto state = links->StateOf(link);
        return !state || state->gone;
    }
    bool Logged(const std::string& part) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // Chat lines from `seat` that reached the link.
    int ChatsFrom(int link, int seat) const
    {
        int n = 0;
        for (const Packet& p : side.Written(link, Command::Chat))
            n += p[Field::Seat] == Server::SeatBit(seat);
        return n;
    }

    Recorder side;
    std::vector<std::string> log;
    std::unique_ptr<Links> links;
};

// ---------------------------------------------------------------- packets

TEST_F(LinksTest, CutsPacketsWhereverTheBytesSplit)
{
    // An entry, a chat line and a keep-alive, then the start of a packet that never completes.
    const std::vector<Packet> packets{Entry("alice"), ChatLine("hi"), Wire::NewPacket(Command::KeepAlive)};
    const std::string stream = Bytes(packets) + std::string(5, '\x07');
    const auto check = [&](const std::string& how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(side.ReceivedOn(1), packets);
        EXPECT_EQ(links->StateOf(1)->pending, 5u);
        EXPECT_EQ(SeatOf(1), 0);
        const auto written = side.Written(1);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front()[Wire::CommandByte], Command::Entry);
        ASSERT_EQ(side.Written(1, Command::Chat).size(), 1u);
        EXPECT_EQ(ChatText(side.Written(1, Command::Chat)[0]), "hi");
    };

    // Every split in two, the bytes still to come waiting in between.
    for (size_t at = 0; at <= stream.size(); ++at) {
        Start();
        Open(1);
        Feed(1, stream.substr(0, at));
        EXPECT_EQ(links->StateOf(1)->pending, at % PacketSize) << "split at " << at;
        EXPECT_EQ(side.received.size(), at / PacketSize) << "split at " << at;
        Feed(1, stream.substr(at));
        check("split at " + std::to_string(at));
    }
    // One byte at a time, and all of it in one read.
    Start();
    Open(1);
    for (char ch : stream)
        Feed(1, std::string(1, ch));
    check("byte by byte");
    Start();
    Open(1);
    Feed(1, stream);
    check("one read");
}

// ---------------------------------------------------------------- entries

TEST_F(LinksTest, AnswersEveryEntryAndClosesOnlyOnAWrongPassword)
{
    struct Case {
        const char* what;
        int bots;
        int outcomeOption;
        bool accounts;
        const char* sitsAlready;  // a key another link entered with first
        const char* key;
        const char* password;
        int outcome;  // of the entry result written
        bool seated;
        const char* why;  // the log's reason for closing a refused link
    } cases[] = {
        {"free seat", 3, 1, false, nullptr, "alice", "", 1, true, nullptr},
        {"no free seat", 4, 1, false, nullptr, "alice", "", 0, false, "its entry was refused"},
        {"key already seated", 2, 1, false, "alice", "alice", "", 0, false, "its entry was refused"},
        {"start failed", 3, 2, false, nullptr, "alice", "", 2, false, "its entry was refused"},
        {"right password", 3, 1, true, nullptr, "alice", "alice-pw", 1, true, nullptr},
        {"wrong password", 3, 1, true, nullptr, "alice", "bob-pw", 0, false, "refused: unknown key or wrong password"},
        {"unknown key", 3, 1, true, nullptr, "carol", "carol-pw", 0, false, "refused: unknown key or wrong password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server::LinkOptions options;
        options.outcome = c.outcomeOption;
        options.timeoutLimit = 30;
        options.webAddress = "http://example.test/";
        if (c.accounts)
            options = WithAccounts(options);
        Start(options, c.bots);
        if (c.sitsAlready) {
            ASSERT_EQ(Seat(9, c.sitsAlready, ""), 0);
        }
        const int firstSeats = static_cast<int>(links->Seated(0, -1).size());

        Seat(1, c.key, c.password);
        const auto answers = side.Written(1, Command::Entry);
        ASSERT_EQ(answers.size(), 1u);
        const Packet& answer = answers[0];
        EXPECT_EQ(answer[Field::EntryResult::Outcome], c.outcome);
        const bool closed = c.why != nullptr;
        const bool passwordRefused = c.accounts && !c.seated;
        if (!passwordRefused) {
            EXPECT_EQ(answer[Field::EntryResult::TimeoutLimit], 30);
        }
        EXPECT_NE(CodeOf(answer), 0) << "every answer carries a session code";
        EXPECT_EQ(SeatOf(1) >= 0, c.seated);
        EXPECT_EQ(links->Seated(0, -1).size(), static_cast<size_t>(firstSeats + (c.seated ? 1 : 0)));
        if (c.seated) {
            EXPECT_EQ(answer[Field::Seat], Server::SeatBit(SeatOf(1)));
            EXPECT_EQ(TextAt(answer, Field::EntryResult::WebAddress, Field::EntryResult::WebAddressWidth),
                      "http://example.test/");
            EXPECT_EQ(links->Table(0).Kind(SeatOf(1)), Server::SeatKind::Human);
        } else {
            EXPECT_EQ(side.Written(1).size(), 1u) << "a refused entry gets its answer and nothing else";
        }
        if (c.sitsAlready) {
            EXPECT_EQ(SeatOf(9), 0) << "the key's first link keeps its seat";
        }
        EXPECT_EQ(links->StateOf(1)->entered, true);
        // A refused link gets its answer and is closed: kept open it would only hold a place.
        if (closed) {
            EXPECT_EQ(side.ClosedOrderly(1), true);
            EXPECT_EQ(side.events.back().kind, Recorder::Event::Close) << "the answer goes out before the close";
            EXPECT_TRUE(Gone(1));
            EXPECT_EQ(links->Held(), c.sitsAlready ? 1 : 0);
            EXPECT_TRUE(Logged(c.why));
        } else {
            EXPECT_EQ(side.Closes(1), 0);
            EXPECT_FALSE(Gone(1));
        }
    }
}

TEST_F(LinksTest, PacketsAfterAnEntryWaitForItsPasswordCheck)
{
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        side.aside = true;
        Start(WithAccounts({}));
        Open(1);
        const std::vector<Packet> first{Entry("alice", right ? "alice-pw" : "wrong"), ChatLine("one"), ChatLine("two")};
        const std::string three = Bytes({ChatLine("three")});
        Feed(1, Bytes(first) + three.substr(0, 2));
        Feed(1, three.substr(2));

        // Only the entry is read; the rest waits, written nowhere, and the link is not late.
        ASSERT_EQ(side.checks.size(), 1u);
        EXPECT_EQ(side.ReceivedOn(1), std::vector<Packet>{first[0]});
        EXPECT_EQ(links->StateOf(1)->pending, 3u * PacketSize);
        EXPECT_TRUE(side.events.empty());
        EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Empty);
        side.now = 60000;
        links->CloseLate();
        EXPECT_EQ(side.Closes(1), 0);

        side.Finish(0);
        const auto written = side.Written(1);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front()[Wire::CommandByte], Command::Entry);
        EXPECT_EQ(written.front()[Field::EntryResult::Outcome], right ? 1 : 0);
        if (right) {
            // Then the waiting packets, in the order they came.
            EXPECT_EQ(SeatOf(1), 0);
            EXPECT_EQ(side.ReceivedOn(1),
                      (std::vector<Packet>{first[0], first[1], first[2], ChatLine("three")}));
            std::vector<std::string> lines;
            for (const Packet& p : side.Written(1, Command::Chat))
                lines.push_back(ChatText(p));
            EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
            EXPECT_EQ(links->StateOf(1)->pending, 0u);
            EXPECT_EQ(side.Closes(1), 0);
        } else {
            // Closed on the answer; nothing that waited behind the entry is handled.
            EXPECT_EQ(side.ReceivedOn(1).size(), 1u);
            EXPECT_EQ(side.ClosedOrderly(1), true);
            EXPECT_EQ(side.Written(1).size(), 1u);
            EXPECT_EQ(links->Held(), 0);
        }
    }
}

TEST_F(LinksTest, ALinkIsReadAFewPacketsAtATimeBeforeItEntersAndNotAtAllWhileChecked)
{
    side.aside = true;
    Start(WithAccounts({}));
    Open(1);
    const int64_t few = int64_t{Links::HeldWhileChecking} * PacketSize;
    EXPECT_TRUE(links->Reading(1));
    EXPECT_EQ(links->ReadLimit(1), few);
    const std::string entry = Bytes({Entry("alice", "alice-pw")});
    Feed(1, entry.substr(0, 100));
    EXPECT_EQ(links->ReadLimit(1), few - 100);
    Feed(1, entry.substr(100));

    // The check is under way: nothing more is read...
    ASSERT_EQ(side.checks.size(), 1u);
    EXPECT_FALSE(links->Reading(1));
    EXPECT_EQ(links->ReadLimit(1), 0);
    // ...and a client that pours in what the socket side had read anyway is cut off past the few.
    for (int i = 0; i < Links::HeldWhileChecking; ++i)
        Feed(1, ChatLine("wait"));
    EXPECT_EQ(side.Closes(1), 0);
    EXPECT_FALSE(Gone(1));
    Feed(1, ChatLine("one too many"));
    EXPECT_EQ(side.ClosedOrderly(1), true);
    EXPECT_TRUE(Logged("packets while its entry was checked"));
    // The check ends on a link that is gone: nothing is written and nothing read again.
    side.Finish(0);
    EXPECT_TRUE(side.Written(1).empty());
    EXPECT_TRUE(side.readAgain.empty());
    EXPECT_EQ(links->Held(), 0);

    // A link that waited quietly is read again once it is in, without a limit.
    Open(2);
    Feed(2, Entry("alice", "alice-pw"));
    ASSERT_EQ(side.checks.size(), 2u);
    side.Finish(1);
    EXPECT_EQ(SeatOf(2), 0);
    EXPECT_EQ(side.readAgain, std::vector<int>{2});
    EXPECT_TRUE(links->Reading(2));
    EXPECT_GT(links->ReadLimit(2), int64_t{1} << 40);
}

TEST_F(LinksTest, ABurstOfChatOnAnEnteredLinkIsHandledInOneGoAndLoggedOnce)
{
    // Six MiB of chat lines in one read: all taken off the buffer, five lines through, the rest
    // dropped with one log line now and one summary when the window is over.
    Start({}, 3);
    ASSERT_EQ(Seat(1, "alice"), 0);
    const size_t lines = (6u << 20) / PacketSize;
    std::string burst;
    burst.reserve(lines * PacketSize);
    const Packet line = ChatLine("flood");
    for (size_t i = 0; i < lines; ++i)
        burst.append(reinterpret_cast<const char*>(line.data()), PacketSize);
    auto dropLines = [this] {
        return std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("dropped") != std::string::npos; });
    };
    Feed(1, burst);
    EXPECT_EQ(links->StateOf(1)->pending, 0u);
    EXPECT_EQ(side.ReceivedOn(1).size(), lines + 1);
    EXPECT_EQ(ChatsFrom(1, 0), 5);
    EXPECT_FALSE(Gone(1));
    EXPECT_EQ(dropLines(), 1);

    side.now += 1000;
    links->Advance();
    ASSERT_EQ(dropLines(), 2);
    EXPECT_NE(log.back().find(std::to_string(lines - 6) + " more chat lines dropped"), std::string::npos) << log.back();
}

TEST_F(LinksTest, AnAddressThatGuessesIsRefusedAtOnceWhileTheAccountEntersFromElsewhere)
{
    side.aside = true;
    Start(WithAccounts({}), 2);
    OpenPort::GuessLimit limit;
    int link = 0;
    for (int i = 0; i < limit.Failures(); ++i) {
        Open(++link, "10.0.0.9");
        Feed(link, Entry(i % 2 ? "alice" : "nobody", "guess"));
        ASSERT_EQ(side.checks.size(), static_cast<size_t>(i + 1));
        side.Finish(side.checks.size() - 1);
        EXPECT_EQ(side.ClosedOrderly(link), true);
    }
    // The next entries from that address, even with the right password, are refused with the
    // same answer, without a check, and one log line tells of them.
    const size_t logBefore = log.size();
    for (const char* password : {"guess", "alice-pw"}) {
        Open(++link, "10.0.0.9");
        Feed(link, Entry("alice", password));
        EXPECT_EQ(side.checks.size(), static_cast<size_t>(limit.Failures()));
        const auto answer = side.Written(link, Command::Entry);
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0][Field::EntryResult::Outcome], 0);
        EXPECT_EQ(side.ClosedOrderly(link), true);
    }
    EXPECT_EQ(log.size() - logBefore, 1u);
    EXPECT_EQ(links->Held(), 0);

    // Alice herself, from her own address, is not locked out.
    Open(++link, "10.0.0.1");
    Feed(link, Entry("alice", "alice-pw"));
    side.Finish(side.checks.size() - 1);
    EXPECT_EQ(SeatOf(link), 0);

    // A minute after the last failure the address may try again.
    side.now += limit.WindowMs();
    Open(++link, "10.0.0.9");
    Feed(link, Entry("bob", "bob-pw"));
    side.Finish(side.checks.size() - 1);
    EXPECT_GT(SeatOf(link), 0);
}

TEST_F(LinksTest, EachCheckAnswersItsOwnLinkInWhateverOrderTheyEnd)
{
    side.aside = true;
    Start(WithAccounts({}), 2);
    Open(1);
    Open(2);
    Feed(1, Entry("alice", "alice-pw"));
    Feed(2, Entry("bob", "alice-pw"));
    ASSERT_EQ(side.checks.size(), 2u);

    side.Finish(1);  // bob's first
    EXPECT_EQ(side.ClosedOrderly(2), true);
    EXPECT_TRUE(side.Written(1).empty()) << "alice still waits";
    EXPECT_FALSE(links->StateOf(1)->gone);
    side.Finish(0);
    EXPECT_EQ(SeatOf(1), 0);
    EXPECT_EQ(side.Written(1, Command::Entry).at(0)[Field::EntryResult::Outcome], 1);
    EXPECT_EQ(side.Closes(1), 0);
}

TEST_F(LinksTest, ACheckWhoseLinkWentTouchesNothingWhenItEnds)
{
    const struct Case {
        const char* what;
        bool swept;
    } cases[] = {{"lost", false}, {"lost and swept", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        side.aside = true;
        Start(WithAccounts({}));
        Open(1);
        Feed(1, Bytes({Entry("alice", "alice-pw"), ChatLine("late")}));
        links->Lost(1);
        if (c.swept) {
            EXPECT_EQ(links->Sweep(), std::vector<int>{1});
        }
        const int held = links->Held();

        side.Finish(0);
        EXPECT_TRUE(side.events.empty()) << "nothing written, handed over nor closed";
        EXPECT_EQ(side.received.size(), 1u);
        EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Empty) << "no seat taken for a link that went";
        EXPECT_EQ(links->Held(), held);
        EXPECT_EQ(links->Sweep(), c.swept ? std::vector<int>{} : std::vector<int>{1}) << "a link is swept once";
    }
}

// ---------------------------------------------------------------- reconnects

TEST_F(LinksTest, ReconnectsWithTheirSessionCode)
{
    enum Before { LinkLive, LinkLost };
    struct Case {
        const char* what;
        Before before;
        bool accounts;
        const char* key;
        bool knownCode;
        const char* password;
        bool refuseByOption;
        bool refuseAtRunTime;
        bool accepted;
        bool closed;  // the reconnecting link itself: every refused one is
    } cases[] = {
        {"known code, old link still there", LinkLive, false, "alice", true, "", false, false, true, false},
        {"known code, old link lost", LinkLost, false, "alice", true, "", false, false, true, false},
        {"unknown code", LinkLive, false, "alice", false, "", false, false, false, true},
        {"unknown key", LinkLive, false, "mallory", true, "", false, false, false, true},
        {"reconnects refused by option", LinkLost, false, "alice", true, "", true, false, false, true},
        {"reconnects refused at run time", LinkLive, false, "alice", true, "", false, true, false, true},
        {"right password", LinkLive, true, "alice", true, "alice-pw", false, false, true, false},
        {"wrong password", LinkLost, true, "alice", true, "bob-pw", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server::LinkOptions options;
        options.refuseReconnects = c.refuseByOption;
        Start(c.accounts ? WithAccounts(options) : options);
        ASSERT_EQ(Seat(1, "alice", "alice-pw"), 0);
        Feed(1, ReadyRequest());
        ASSERT_TRUE(links->Table(0).RoundRunning());
        // The client saw the entry's packets up to the third; the rest of the deal it missed.
        const auto seen = side.Written(1);
        ASSERT_GT(seen.size(), 6u);
        const uint16_t code = c.knownCode ? CodeOf(seen[2]) : static_cast<uint16_t>(CodeOf(seen.back()) + 500);
        if (c.before == LinkLost)
            links->Lost(1);
        if (c.refuseAtRunTime)
            links->RefuseReconnects(true);
        side.events.clear();

        Open(2, "10.0.0.2");
        Feed(2, Reconnect(c.key, code, c.password));
        const auto written = side.Written(2);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written[0][Wire::CommandByte], Command::ReconnectResult);
        EXPECT_EQ(written[0][Field::ReconnectResult::Outcome], c.accepted ? 1 : 0);
        if (c.accepted) {
            // What the client missed after the code goes out again, in order, with new codes.
            ASSERT_EQ(written.size(), seen.size() - 2);
            for (size_t i = 1; i < written.size(); ++i) {
                EXPECT_EQ(written[i][Wire::CommandByte], seen[i + 2][Wire::CommandByte]) << i;
                EXPECT_GT(CodeOf(written[i]), CodeOf(seen.back()));
            }
            EXPECT_EQ(links->Seated(0, 0), std::vector<int>{2});
            EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Human);
            // A link still holding the seat is stale: cut at once and let go.
            EXPECT_EQ(side.ClosedOrderly(1), c.before == LinkLive ? std::optional<bool>(false) : std::nullopt);
            EXPECT_TRUE(Gone(1));
            EXPECT_EQ(links->Held(), 1);
            EXPECT_EQ(links->Sweep(), std::vector<int>{1});
        } else {
            EXPECT_EQ(written.size(), 1u);
            EXPECT_EQ(SeatOf(2), -1);
            EXPECT_EQ(side.Closes(1), 0);
            if (c.before == LinkLive)
                EXPECT_EQ(links->Seated(0, 0), std::vector<int>{1}) << "the seat stays with its link";
            else
                EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Away);
        }
        EXPECT_EQ(side.Closes(2), c.closed ? 1 : 0);
        EXPECT_EQ(Gone(2), c.closed);
    }
}

TEST_F(LinksTest, EntriesFillTheTablesInTurnAndReconnectsFindTheirOwn)
{
    Server::LinkOptions options;
    options.tables = 2;
    Start(options, 3);
    ASSERT_EQ(Seat(1, "alice"), 0);
    ASSERT_EQ(Seat(2, "bob"), 0);
    EXPECT_EQ(links->StateOf(1)->table, 0);
    EXPECT_EQ(links->StateOf(2)->table, 1);
    EXPECT_EQ(links->Table(1).Profile(0).key, "bob");
    // Both tables full: refused.
    EXPECT_EQ(Seat(3, "carol"), -1);
    EXPECT_EQ(side.Written(3, Command::Entry).at(0)[Field::EntryResult::Outcome], 0);

    const uint16_t code = CodeOf(side.Written(2).back());
    Open(4);
    Feed(4, Reconnect("bob", code));
    EXPECT_EQ(side.Written(4, Command::ReconnectResult).at(0)[Field::ReconnectResult::Outcome], 1);
    EXPECT_EQ(links->Seated(1, 0), std::vector<int>{4});
    EXPECT_EQ(links->Seated(0, 0), std::vector<int>{1});
    EXPECT_EQ(side.ClosedOrderly(2), false);
}

// ---------------------------------------------------------------- the link caps

TEST_F(LinksTest, CapsLinksInAllAndPerAddress)
{
    Server::LinkOptions options;
    options.maxLinks = 3;
    options.maxLinksPerAddress = 2;
    Start(options);
    EXPECT_FALSE(links->Open(1, "10.0.0.1"));
    EXPECT_FALSE(links->Open(2, "10.0.0.1"));
    const auto perAddress = links->Open(3, "10.0.0.1");
    ASSERT_TRUE(perAddress);
    EXPECT_NE(perAddress->find("its address holds 2 links"), std::string::npos) << *perAddress;
    EXPECT_FALSE(links->Open(4, "10.0.0.2"));
    const auto inAll = links->Open(5, "10.0.0.3");
    ASSERT_TRUE(inAll);
    EXPECT_NE(inAll->find("all 3 links are taken"), std::string::npos) << *inAll;
    EXPECT_EQ(links->Held(), 3);

    // A link turned away is not there at all.
    EXPECT_FALSE(links->StateOf(3));
    EXPECT_FALSE(links->Reading(5));
    Feed(5, Entry("alice"));
    EXPECT_TRUE(side.events.empty());
    EXPECT_TRUE(side.received.empty());
}

TEST_F(LinksTest, ALinkThatGoesGivesBackItsPlaceOnce)
{
    // Link 1 (from .1) goes one way or another while link 2 (from .2) stays.
    struct Case {
        const char* what;
        bool accounts;
        bool entered;  // link 1 sits as alice before it goes
        std::function<void()> go;
    } cases[] = {
        {"lost", false, true, [&] { links->Lost(1); }},
        {"lost twice", false, true, [&] { links->Lost(1); links->Lost(1); }},
        {"closed late", false, false,
         [&] {
             Feed(2, Entry("bob"));  // link 2 is not late
             side.now += 10000;
             links->CloseLate();
             ASSERT_EQ(side.ClosedOrderly(1), true);
         }},
        {"wrong password", true, false,
         [&] {
             Feed(1, Entry("alice", "nope"));
             ASSERT_EQ(side.ClosedOrderly(1), true);
         }},
        {"output over the bound", false, true,
         [&] {
             side.unsent[1] = (1 << 20) + 1;
             Feed(1, ChatLine("x"));
             ASSERT_EQ(side.ClosedOrderly(1), true);
         }},
        {"replaced by a reconnect", false, true,
         [&] {
             Feed(2, Reconnect("alice", CodeOf(side.Written(1).back())));
             ASSERT_EQ(side.ClosedOrderly(1), false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server::LinkOptions options;
        options.maxLinks = 2;
        options.maxLinksPerAddress = 1;
        Start(c.accounts ? WithAccounts(options) : options);
        if (c.entered)
            ASSERT_EQ(Seat(1, "alice", "alice-pw", "10.0.0.1"), 0);
        else
            Open(1, "10.0.0.1");
        Open(2, "10.0.0.2");
        EXPECT_TRUE(links->Open(9, "10.0.0.1")) << "the address is at its cap";

        c.go();
        EXPECT_TRUE(Gone(1));
        EXPECT_EQ(links->Held(), 1);
        EXPECT_FALSE(links->Open(10, "10.0.0.1")) << "the address has its place back";
        EXPECT_TRUE(links->Open(11, "10.0.0.3")) << "and no more than that: the cap in all is full again";
        links->Lost(1);
        EXPECT_EQ(links->Held(), 2);
    }
}

// ---------------------------------------------------------------- the time to enter

TEST_F(LinksTest, ClosesLinksWithoutAnEntryRequestAtTheLimitOnly)
{
    Server::LinkOptions options;
    options.entryLimitMs = 1000;
    Start(options, 2);
    Open(1);                                            // says nothing
    Open(2);
    Feed(2, Bytes({Entry("alice")}).substr(0, PacketSize - 1));  // an entry one byte short
    Open(3);
    Feed(3, Wire::NewPacket(Command::KeepAlive));       // a whole packet, but no entry
    ASSERT_EQ(Seat(4, "bob"), 0);                       // entered
    ASSERT_EQ(Seat(5, "bob"), -1);                      // refused (bob sits already), and closed
    EXPECT_EQ(side.Closes(5), 1);
    side.now = 400;
    Open(6);

    side.now = 999;
    links->CloseLate();
    for (int link : {1, 2, 3, 4, 6})
        EXPECT_EQ(side.Closes(link), 0) << link;

    side.now = 1000;
    links->CloseLate();
    for (int link : {1, 2, 3})
        EXPECT_EQ(side.ClosedOrderly(link), true) << link;
    for (int link : {4, 6})
        EXPECT_EQ(side.Closes(link), 0) << link;
    EXPECT_EQ(links->Held(), 2);
    EXPECT_TRUE(Logged("no entry request within 1000 ms"));

    side.now = 1399;
    links->CloseLate();
    EXPECT_EQ(side.Closes(6), 0);
    side.now = 1400;
    links->CloseLate();
    EXPECT_EQ(side.ClosedOrderly(6), true);

    // An entered link is never late; a closed one is not closed again.
    side.now = 10'000'000;
    links->CloseLate();
    for (int link = 1; link <= 6; ++link)
        EXPECT_EQ(side.Closes(link), link == 4 ? 0 : 1) << link;
    EXPECT_EQ(SeatOf(4), 0);
    EXPECT_EQ(links->Sweep(), (std::vector<int>{1, 2, 3, 5, 6}));
}

// ---------------------------------------------------------------- chat rate

TEST_F(LinksTest, DropsChatLinesBeyondTheRateInASlidingWindow)
{
    Server::LinkOptions options;
    options.chatLines = 3;
    options.chatWindowMs = 1000;
    Start(options, 2);
    ASSERT_EQ(Seat(1, "alice"), 0);
    ASSERT_EQ(Seat(2, "bob"), 1);

    const struct Step {
        int64_t at;
        bool allowed;
    } steps[] = {
        {0, true}, {400, true}, {800, true},
        {900, false},               // three in the last second
        {999, false},
        {1000, true},               // the line at 0 has left the window; dropped lines never count
        {1100, false},
        {1400, true}, {1799, false}, {1800, true},
        {5000, true}, {5000, true}, {5000, true}, {5000, false},
    };
    int delivered = 0;
    for (const Step& s : steps) {
        side.now = s.at;
        Feed(1, ChatLine("line"));
        delivered += s.allowed;
        EXPECT_EQ(ChatsFrom(1, 0), delivered) << "at " << s.at;
        EXPECT_EQ(ChatsFrom(2, 0), delivered) << "at " << s.at;
    }
    EXPECT_TRUE(Logged("dropped: more than 3 lines in 1000 ms"));
    // The rate is the link's own: bob, silent so far, may chat while alice may not.
    Feed(2, ChatLine("mine"));
    EXPECT_EQ(ChatsFrom(1, 1), 1);
    EXPECT_EQ(side.Closes(1), 0);
}

// ---------------------------------------------------------------- unsent output

TEST_F(LinksTest, ClosesASeatedLinkOnceItsUnsentOutputPassesTheBound)
{
    constexpr int64_t Bound = 10 * PacketSize;
    struct Case {
        const char* what;
        int64_t unsent;
        std::function<void()> write;  // something for link 1
        bool closed;
    } cases[] = {
        {"its own chat line", Bound + 1, [&] { Feed(1, ChatLine("mine")); }, true},
        {"the other seat's chat line", Bound + 1, [&] { Feed(2, ChatLine("yours")); }, true},
        {"what the table sends when due", Bound + 1, [&] { side.now = 15000; links->Advance(); }, true},
        {"at the bound", Bound, [&] { Feed(2, ChatLine("yours")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server::LinkOptions options;
        options.outputLimit = Bound;
        Start(options, 2);
        ASSERT_EQ(Seat(1, "alice"), 0);
        ASSERT_EQ(Seat(2, "bob"), 1);
        const size_t before = side.Written(1).size();
        side.unsent[1] = c.unsent;
        c.write();
        EXPECT_GT(side.Written(1).size(), before);
        EXPECT_EQ(side.Closes(2), 0);
        if (c.closed) {
            EXPECT_EQ(side.ClosedOrderly(1), true);
            EXPECT_TRUE(Gone(1));
            EXPECT_EQ(links->Seated(0, 0), std::vector<int>{});
            EXPECT_EQ(links->Held(), 1);
            EXPECT_TRUE(Logged("unsent output passed 2720 bytes"));
        } else {
            EXPECT_EQ(side.Closes(1), 0);
            EXPECT_EQ(links->Seated(0, 0), std::vector<int>{1});
        }
    }
}

// ---------------------------------------------------------------- quiet and gone links

TEST_F(LinksTest, ASilencedLinkIsNeitherReadNorWrittenButStaysOpen)
{
    Start({}, 2);
    ASSERT_EQ(Seat(1, "alice"), 0);
    ASSERT_EQ(Seat(2, "bob"), 1);
    Open(3);  // not seated: no seat of it to silence
    side.events.clear();
    side.received.clear();

    links->Silence(0, 0);
    EXPECT_FALSE(links->Reading(1));
    EXPECT_TRUE(links->StateOf(1)->silent);
    EXPECT_TRUE(links->Reading(2));
    Feed(1, ChatLine("unheard"));
    EXPECT_TRUE(side.received.empty());
    Feed(2, ChatLine("unseen"));
    EXPECT_EQ(ChatsFrom(2, 1), 1);
    EXPECT_TRUE(side.Written(1).empty());
    EXPECT_EQ(side.Count(Recorder::Event::HandOver, 1), 0);
    // Still open and seated: the table keeps the human.
    EXPECT_EQ(side.Closes(1), 0);
    EXPECT_EQ(links->Seated(0, 0), std::vector<int>{1});
    EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Human);
    EXPECT_EQ(links->Sweep(), std::vector<int>{});
    EXPECT_EQ(links->Held(), 3);

    links->Silence(0, -1);
    EXPECT_FALSE(links->Reading(2));
    EXPECT_TRUE(links->Reading(3));
    links->Lost(1);
    EXPECT_EQ(links->Held(), 2);
    EXPECT_EQ(links->Sweep(), std::vector<int>{1});
}

TEST_F(LinksTest, SweepsGoneLinksOnceAndIgnoresTheirPackets)
{
    Start({}, 2);
    ASSERT_EQ(Seat(1, "alice"), 0);
    ASSERT_EQ(Seat(2, "bob"), 1);
    Open(3);
    Open(4);
    side.events.clear();
    side.received.clear();

    links->Lost(1);
    EXPECT_EQ(side.sweepsAsked, 1);
    EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Empty) << "lost between rounds: the seat is freed";
    // Gone but not yet swept, then swept: its bytes are read no more.
    for (const bool swept : {false, true}) {
        SCOPED_TRACE(swept ? "swept" : "not swept yet");
        if (swept) {
            EXPECT_EQ(links->Sweep(), std::vector<int>{1});
        }
        EXPECT_FALSE(links->Reading(1));
        Feed(1, Bytes({Entry("alice"), ChatLine("ghost")}));
        EXPECT_TRUE(side.received.empty());
        EXPECT_TRUE(side.Written(1).empty());
        EXPECT_EQ(ChatsFrom(2, 0), 0);
    }
    EXPECT_FALSE(links->StateOf(1));
    links->Lost(1);
    EXPECT_EQ(side.sweepsAsked, 1);
    EXPECT_EQ(links->Held(), 3);

    // A link closed while its own packets are handled: what followed in the read is dropped.
    Start(WithAccounts({}));
    Open(3);
    Open(4);
    Feed(3, Bytes({Entry("alice", "nope"), Entry("alice", "alice-pw"), ChatLine("after")}));
    EXPECT_EQ(side.ReceivedOn(3).size(), 1u);
    EXPECT_EQ(side.Closes(3), 1);
    links->Lost(4);
    links->Lost(3);
    EXPECT_EQ(links->Sweep(), (std::vector<int>{3, 4}));
    EXPECT_EQ(links->Sweep(), std::vector<int>{});
    EXPECT_EQ(links->Held(), 0);
    Feed(7, Entry("bob"));  // never opened
    EXPECT_TRUE(side.Written(7).empty());
}

// ---------------------------------------------------------------- a seat left away

// The table frees the away seat inside Enter and gives the same seat to the new entry; the
// release must part the seat from the old link, never from the new one.
TEST_F(LinksTest, AFreshEntryAfterTheRoundItWasAwayForKeepsItsSeat)
{
    Server::LinkOptions options;
    Start(options, 3);
    ASSERT_EQ(Seat(1, "alice"), 0);
    Feed(1, ReadyRequest());
    ASSERT_TRUE(links->Table(0).RoundRunning());
    links->Lost(1);
    ASSERT_EQ(links->Table(0).Kind(0), Server::SeatKind::Away);
    // The table plays the away seat's turns when its clock runs out, until the round is over.
    while (links->Table(0).RoundRunning() && side.now < 3'600'000) {
        side.now += 500;
        links->Advance();
    }
    ASSERT_FALSE(links->Table(0).RoundRunning());
    ASSERT_EQ(links->Table(0).Kind(0), Server::SeatKind::Away) << "still within its grace";

    // Back with an entry, not a reconnect: the table frees the away seat and seats it afresh.
    EXPECT_EQ(Seat(2, "alice"), 0) << "the seat the table gave it";
    EXPECT_EQ(links->Table(0).Kind(0), Server::SeatKind::Human);
    EXPECT_EQ(side.Written(2, Command::Entry).at(0)[Field::EntryResult::Outcome], 1);
    EXPECT_EQ(links->Seated(0, 0), std::vector<int>{2});
    // Its packets reach the table: a chat line comes back to it.
    Feed(2, ChatLine("back"));
    EXPECT_EQ(ChatsFrom(2, 0), 1);
}

}  // namespace
