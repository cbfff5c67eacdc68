// The open port's bounds and the accounts file, without sockets.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "net/Accounts.h"
#include "net/OpenPort.h"
#include "table/LogThrottle.h"

namespace {

TEST(ListenAddress, TakesAddressesOnly)
{
    // Each case pairs the text given to ListenAddress with the endpoint it should format to at
    // port 7430, or nullptr where it must be refused. A host name, the empty string, text with a
    // port, an IPv6 address with a scope and an IPv4 octet above 255 are all refused.
    struct Case {
        const char* text;
        const char* endpoint;  // nullptr: not an address
    } cases[] = {
        {"127.0.0.1", "127.0.0.1:7430"}, {"127.0.0.2", "127.0.0.2:7430"}, {"0.0.0.0", "0.0.0.0:7430"},
        {"::", "[::]:7430"},             {"::1", "[::1]:7430"},           {"localhost", nullptr},
        {"", nullptr},                   {"127.0.0.1:80", nullptr},       {"fe80::1%lo", nullptr},
        {"300.1.1.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = OpenPort::ListenAddress(QString::fromLatin1(c.text));
        // ASSERT rather than EXPECT, so a wrongly accepted or refused text stops the case before
        // *address is read or compared with nullptr.
        ASSERT_EQ(address.has_value(), c.endpoint != nullptr);
        if (address) {
            // IPv6 endpoints come back bracketed, as "[::1]:7430", while IPv4 ones stay plain.
            EXPECT_EQ(OpenPort::Endpoint(*address, 7430), c.endpoint);
        }
    }
}

TEST(LinkCaps, CountsInAllAndPerAddressUntilReleased)
{
    // Caps of 3 links in all and 2 per address. Admit returns an empty optional when it admits and
    // a reason text when it refuses, so EXPECT_FALSE means admitted.
    OpenPort::LinkCaps caps(3, 2);
    EXPECT_FALSE(caps.Admit("127.0.0.1"));
    EXPECT_FALSE(caps.Admit("127.0.0.1"));
    const auto perAddress = caps.Admit("127.0.0.1");
    ASSERT_TRUE(perAddress);
    EXPECT_NE(perAddress->find("address"), std::string::npos);
    EXPECT_FALSE(caps.Admit("127.0.0.2"));
    const auto all = caps.Admit("127.0.0.3");
    ASSERT_TRUE(all);
    EXPECT_NE(all->find("all 3"), std::string::npos);
    EXPECT_EQ(caps.Held(), 3);

    // A refused link was never counted, so releasing frees exactly what was held.
    caps.Release("127.0.0.1");
    EXPECT_FALSE(caps.Admit("127.0.0.1"));
    EXPECT_TRUE(caps.Admit("127.0.0.1"));
    caps.Release("127.0.0.9");  // never held: changes nothing
    EXPECT_EQ(caps.Held(), 3);

    // Without a cap of its own one address may take them all.
    OpenPort::LinkCaps total(3, 0);
    // A per-address cap of 0 sets no per-address bound here: one address fills all 3 and only the
    // fourth is refused by the total.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(total.Admit("127.0.0.1"));
    EXPECT_TRUE(total.Admit("127.0.0.1"));

    // LinksPerAddress(given, listen address, total) picks the per-address cap. As the cases show,
    // a nonzero given value is kept, a loopback listen address gets 0, and an address open to a
    // network gets a share of the total.
    const QHostAddress any(QHostAddress::AnyIPv4), local(QHostAddress::LocalHost), local6(QHostAddress::LocalHostIPv6);
    // Open to a network: room for a household behind one router, never every place.
    EXPECT_EQ(OpenPort::LinksPerAddress(0, any, 16), 8) << "a server of one table";
    EXPECT_EQ(OpenPort::LinksPerAddress(0, any, 160), 16);
    EXPECT_EQ(OpenPort::LinksPerAddress(0, any, 1), 1);
    EXPECT_EQ(OpenPort::LinksPerAddress(0, local, 16), 0);
    EXPECT_EQ(OpenPort::LinksPerAddress(0, local6, 16), 0);
    EXPECT_EQ(OpenPort::LinksPerAddress(5, local, 16), 5);
    EXPECT_EQ(OpenPort::LinksPerAddress(20, any, 16), 20) << "what is given holds";
}

// The gate both programs' links pass: held until closed, late without an entry, closed once.
TEST(Gate, HoldsLinksUntilTheyCloseAndNamesTheLateOnes)
{
    // Gate bundles both caps with an entry limit of 1000 ms and an output bound of 4096.
    // Open(link, address, now) returns true when it refuses, and a refused link is not held.
    OpenPort::Gate gate({.maxLinks = 3, .maxLinksPerAddress = 2, .entryLimitMs = 1000, .outputLimit = 4096});
    EXPECT_FALSE(gate.Open(1, "10.0.0.1", 0));
    EXPECT_FALSE(gate.Open(2, "10.0.0.1", 200));
    EXPECT_TRUE(gate.Open(3, "10.0.0.1", 300)) << "a third from one address";
    EXPECT_TRUE(gate.Open(2, "10.0.0.2", 300)) << "a number held already";
    EXPECT_FALSE(gate.Open(4, "10.0.0.2", 400));
    // Links 1, 2 and 4 are held, so link 5 meets the total of 3.
    EXPECT_TRUE(gate.Open(5, "10.0.0.3", 400)) << "past the cap in all";
    EXPECT_EQ(gate.Held(), 3);

    // Entered marks link 2 as past its entry, so Late never names it.
    gate.Entered(2);
    EXPECT_EQ(gate.Late(999), std::vector<int>{});
    // Late(now) lists held, unentered links opened at least entryLimitMs before now. Link 1 opened
    // at 0 becomes late exactly at 1000; link 4 opened at 400 becomes late only from 1400.
    EXPECT_EQ(gate.Late(1000), std::vector<int>{1});
    EXPECT_EQ(gate.Late(5000), (std::vector<int>{1, 4})) << "an entered link is never late";

    gate.Close(1);
    gate.Close(1);  // once only: the address's count is not taken twice
    gate.Close(9);  // never held
    EXPECT_EQ(gate.Held(), 2);
    EXPECT_FALSE(gate.Open(6, "10.0.0.1", 5000));
    EXPECT_TRUE(gate.Open(7, "10.0.0.1", 5000));
    // Link 6 opened at 5000 is late at 6000, and link 4 still is.
    EXPECT_EQ(gate.Late(6000), (std::vector<int>{4, 6}));

    // Only output past outputLimit is over the bound; 4096 itself is within.
    EXPECT_FALSE(gate.OverBound(4096));
    EXPECT_TRUE(gate.OverBound(4097));
}

TEST(ChatRate, FiveLinesInAnyFiveSeconds)
{
    // Refused calls are not counted: after the refusals at 500 and 4999, 5000 is still allowed. By
    // then the line at 0 has left the window, and 100, 200, 300, 400 and 5000 make five. At 5100
    // the line at 100 leaves too.
    OpenPort::ChatRate rate(5, 5000);
    struct Step {
        int64_t at;
        bool allowed;
    } steps[] = {
        {0, true},     {100, true},   {200, true},  {300, true},  {400, true},
        {500, false},  {4999, false}, // the window still holds all five
        {5000, true},                 // the first has left it
        {5001, false}, {5100, true},  {5150, false},
        {20000, true}, {20000, true}, {20000, true}, {20000, true}, {20000, true}, {20000, false},
    };
    for (const Step& s : steps)
        EXPECT_EQ(rate.Allow(s.at), s.allowed) << "at " << s.at;
}

TEST(GuessLimit, FiveFailuresAMinutePerAddressAndNoMore)
{
    // Blocked is true once an address has 5 failures within the last 60000 ms; Failed records one
    // at the given time.
    OpenPort::GuessLimit limit(5, 60000);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(limit.Blocked("10.0.0.9", i * 1000)) << i;
        limit.Failed("10.0.0.9", i * 1000);
    }
    EXPECT_TRUE(limit.Blocked("10.0.0.9", 5000));
    EXPECT_FALSE(limit.Blocked("10.0.0.8", 5000)) << "another address";
    // Guessing on while blocked does not lengthen the block beyond the window of the last five.
    limit.Failed("10.0.0.9", 30000);
    // The failures at 1000 through 4000 plus the one at 30000 still make five at 60999. At 61000
    // the one at 1000 leaves, and four remain.
    EXPECT_TRUE(limit.Blocked("10.0.0.9", 60999));
    EXPECT_FALSE(limit.Blocked("10.0.0.9", 61000)) << "the first of the five has left the window";

    // Addresses that failed once long ago do not pile up.
    OpenPort::GuessLimit many(5, 60000);
    // 100000 distinct addresses fail once each, 10 ms apart. Addresses() shows that those past the
    // window are dropped; 20000 leaves room for pruning that lags.
    for (int i = 0; i < 100000; ++i)
        many.Failed("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256),
                    int64_t{i} * 10);
    EXPECT_LT(many.Addresses(), 20000u) << "six thousand fail within a minute at this pace";
}

TEST(LogThrottle, OneLineAWindowPerKeyWithTheCountLeftOut)
{
    // Per key, Allow writes the first line of a window and sets leftOut to the count refused
    // before it. Later lines in that window are refused and counted.
    Server::LogThrottle throttle(1000);
    int leftOut = -1;
    EXPECT_TRUE(throttle.Allow("chat 1", 0, leftOut));
    EXPECT_EQ(leftOut, 0);
    for (int i = 1; i <= 50; ++i)
        EXPECT_FALSE(throttle.Allow("chat 1", i * 10, leftOut));
    EXPECT_TRUE(throttle.Allow("chat 2", 500, leftOut)) << "keys are apart";
    EXPECT_TRUE(throttle.Due(999).empty());
    // The window opened at 0 ends at 1000, so this line is written and reports the 50 lines sent
    // at 10 to 500.
    EXPECT_TRUE(throttle.Allow("chat 1", 1000, leftOut));
    EXPECT_EQ(leftOut, 50);

    // Lines left out and then nothing more: the summary comes when the window is over, once.
    EXPECT_FALSE(throttle.Allow("chat 1", 1200, leftOut));
    EXPECT_FALSE(throttle.Allow("chat 1", 1300, leftOut));
    EXPECT_TRUE(throttle.Due(1999).empty());
    // Due(now) returns each key whose window has ended with lines left out, once. "chat 2" had
    // none, so it is absent.
    EXPECT_EQ(throttle.Due(2000), (std::vector<std::pair<std::string, int>>{{"chat 1", 2}}));
    EXPECT_TRUE(throttle.Due(5000).empty());
    EXPECT_TRUE(throttle.Allow("chat 1", 5000, leftOut)) << "a quiet key starts afresh";
    EXPECT_FALSE(throttle.Allow("chat 1", 5001, leftOut));
    // Drop returns the key's left-out count and clears it: first the line refused at 5001, then 0.
    EXPECT_EQ(throttle.Drop("chat 1"), 1);
    EXPECT_EQ(throttle.Drop("chat 1"), 0);

    // A window of 0 writes every line.
    Server::LogThrottle every(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(every.Allow("k", 7, leftOut));
}

// The least cost libsodium takes, so that the tests do not spend the interactive cost.
constexpr Accounts::HashCost Cheap{1, 8192};

// Reads the whole file into a string; a file that cannot be opened yields an empty string.
std::string Contents(const QString& path)
{
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Accounts, StoresHashesThatCheckOnlyTheirOwnPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("accounts").toStdString();
    std::string error;
    ASSERT_TRUE(Accounts::Store(path, "alice", "correct horse", Cheap, error)) << error;
    ASSERT_TRUE(Accounts::Store(path, "bob", "s3cret", Cheap, error)) << error;

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = Contents(dir.filePath("accounts"));
    EXPECT_EQ(text.find("correct horse"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // Each line is the key, a space and an argon2id hash string; alice, stored first, comes first.
    EXPECT_EQ(text.rfind("alice $argon2id$", 0), 0u) << text;
    EXPECT_FALSE(QFile::exists(dir.filePath("accounts.new")));

    auto book = Accounts::Book::Load(path, error);
    ASSERT_TRUE(book) << error;
    EXPECT_EQ(book->Size(), 2u);
    // Check needs the key and the exact password: a wrong, empty or space-padded password fails,
    // and so does an unknown key.
    struct Case {
        const char* key;
        const char* password;
        bool enters;
    } cases[] = {
        {"alice", "correct horse", true}, {"bob", "s3cret", true},  {"alice", "s3cret", false},
        {"bob", "", false},               {"carol", "s3cret", false}, {"alice", "correct horse ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(book->Check(c.key, c.password), c.enters) << c.key << " / " << c.password;

    // A new password replaces the key's line in its place; the other line stays as it was.
    const std::string bobLine = text.substr(text.find("bob "));
    ASSERT_TRUE(Accounts::Store(path, "alice", "new one", Cheap, error)) << error;
    const std::string changed = Contents(dir.filePath("accounts"));
    EXPECT_EQ(changed.rfind("alice ", 0), 0u);
    EXPECT_NE(changed.find(bobLine), std::string::npos);
    book = Accounts::Book::Load(path, error);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->Size(), 2u);
    EXPECT_TRUE(book->Check("alice", "new one"));
    EXPECT_FALSE(book->Check("alice", "correct horse"));
}

TEST(Accounts, RefusesBadKeysAndBadFiles)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("accounts").toStdString();
    std::string error;
    // Keys refused are empty, contain a space or a tab, or run to 17 characters. A refused Store
    // sets error and creates no file.
    for (const char* key : {"", "two words", "seventeen-chars-x", "tab\tkey"}) {
        EXPECT_FALSE(Accounts::Store(path, key, "pw", Cheap, error)) << key;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("accounts")));

    EXPECT_FALSE(Accounts::Book::Load(path, error));  // no file
    std::ofstream(path) << "alice $argon2id$whatever\nno-hash-here\n";
    error.clear();
    EXPECT_FALSE(Accounts::Book::Load(path, error));
    // The second line has no hash, and error names it by its number.
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
