// What the store accepts before it reaches a database: the store's address, and text that
// must survive the trip to the seat message.
#include <gtest/gtest.h>

#include "store/Checks.h"
#include "store/Location.h"

#include <cstdint>
#include <vector>

namespace {

using Store::Location;

// A failing case only needs a non-empty error; SQLite cases compare just the path, so their other
// columns go unchecked.
TEST(StoreLocation, AddressesAndPaths)
{
    struct Case {
        const char* text;
        bool ok;
        Location::Kind kind;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* database;
    };
    // From the rows: both postgres and postgresql schemes are taken; %40 becomes @ and a later
    // colon stays in the password, giving "p@ss:w"; with no port, 5432 is used; %2F decodes inside
    // the host; brackets around an IPv6 host are dropped. A missing user, a port of 0, above 65535
    // or not all digits, an empty database, a query, a malformed escape or an escaped NUL are
    // refused.
    const Case cases[] = {
        {"/var/lib/quellor/players.db", true, Location::Kind::SQLite, "", "", "", 5432, ""},
        {"players.db", true, Location::Kind::SQLite, "", "", "", 5432, ""},
        {"postgresql://quellor@db.example:6543/players", true, Location::Kind::PostgreSQL, "quellor", "", "db.example",
         6543, "players"},
        {"postgres://quellor:p%40ss:w@127.0.0.1/players", true, Location::Kind::PostgreSQL, "quellor", "p@ss:w",
         "127.0.0.1", 5432, "players"},
        {"postgresql://u@%2Ftmp%2Fpg:5433/d", true, Location::Kind::PostgreSQL, "u", "", "/tmp/pg", 5433, "d"},
        {"postgresql://u@[::1]:5433/d", true, Location::Kind::PostgreSQL, "u", "", "::1", 5433, "d"},
        {"", false, {}, "", "", "", 0, ""},
        {"mysql://u@h/d", false, {}, "", "", "", 0, ""},
        {"postgresql://h/d", false, {}, "", "", "", 0, ""},
        {"postgresql://u@h:99999/d", false, {}, "", "", "", 0, ""},
        {"postgresql://u@h:0/d", false, {}, "", "", "", 0, ""},
        {"postgresql://u@h:54x/d", false, {}, "", "", "", 0, ""},
        {"postgresql://u@h/", false, {}, "", "", "", 0, ""},
        {"postgresql://u@h/d?sslmode=disable", false, {}, "", "", "", 0, ""},
        {"postgresql://u%zz@h/d", false, {}, "", "", "", 0, ""},
        {"postgresql://u%00@h/d", false, {}, "", "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Location location;
        std::string error;
        const bool ok = Store::ParseLocation(c.text, location, error);
        // ASSERT ends the test at the first case whose acceptance differs, with the parser's error
        // shown.
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(location.kind, c.kind);
        if (c.kind == Location::Kind::SQLite) {
            // A SQLite location keeps the text unchanged as its path, relative or absolute.
            EXPECT_EQ(location.path, c.text);
            continue;
        }
        EXPECT_EQ(location.user, c.user);
        EXPECT_EQ(location.password, c.password);
        EXPECT_EQ(location.host, c.host);
        EXPECT_EQ(location.port, c.port);
        EXPECT_EQ(location.database, c.database);
    }
}

// The nickname field of the seat message is 32 GBK bytes, read back by a client that takes
// every byte from 128 up as the lead of a two-byte character.
TEST(StoreChecks, TextThatFitsTheSeatMessage)
{
    // Each flag is true when that check returns an empty string, meaning the text is accepted; a
    // refusal comes back as a non-empty message.
    struct Case {
        std::string text;
        bool nickname, area, title;
    };
    // Read from the rows: a nickname fits at 32 bytes and fails at 33, and 16 Chinese characters
    // fit while 17 do not; an area takes 4 bytes but not 12; area and title refuse single-byte
    // characters mixed with two-byte ones; an empty text is refused only as a nickname; quotes and
    // SQL-like text are judged by size alone.
    const Case cases[] = {
        {"Robert'); DROP TABLE accounts;--", true, false, false},  // 32 bytes: stored as it is
        {"Robert'); DROP TABLE accounts;--!", false, false, false},  // 33 bytes
        {"O'Brien \"x\" \\ %_;--", true, false, false},
        {"一二三四五六七八九十一二三四五六", true, false, false},    // 16 Chinese: 32 bytes
        {"一二三四五六七八九十一二三四五六七", false, false, false},  // 34 bytes
        {"北京", true, true, true},
        {"北京上海广州", true, false, true},  // 12 bytes: too long for the area
        {"a北京", true, false, false},         // single-byte characters in two-byte fields
        {"", false, true, true},
        {"price €5", false, false, false},  // GBK writes the euro as one byte of 128
        {"smile 😀", false, false, false},  // outside GBK
        {"한국어", false, false, false},
        {"tab\there", false, false, false},
        {std::string("nul\0byte", 8), false, false, false},
        {"\xC3\x28", false, false, false},          // invalid UTF-8
        {"\xED\xA0\x80", false, false, false},      // an encoded surrogate half
        {"\xEF\xBB\xBF" "bom", false, false, false},  // a byte-order mark inside
        {std::string(300, 'x'), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // On a mismatch, the nickname check's own message is printed.
        EXPECT_EQ(Store::Checks::Nickname(c.text).empty(), c.nickname) << Store::Checks::Nickname(c.text);
        EXPECT_EQ(Store::Checks::Area(c.text).empty(), c.area);
        EXPECT_EQ(Store::Checks::Title(c.text).empty(), c.title);
    }
}

TEST(StoreChecks, KeysFacesAndAmounts)
{
    // Keys of up to 16 characters are accepted, with quotes, semicolons and a backslash among
    // them.
    for (const std::string key : {"a", "player_01", "0123456789abcdef", "a'b\"c;--", "x\\"})
        EXPECT_TRUE(Store::Checks::Key(key).empty()) << key;
    // Refused: empty, 17 characters, a space, a tab, a NUL, and bytes outside the accepted
    // characters.
    for (const std::string& key : std::vector<std::string>{"", "0123456789abcdefg", "two words", "t\tab", "\xB1\xB1", std::string("a\0b", 3)})
        EXPECT_FALSE(Store::Checks::Key(key).empty()) << key;
    // Accepted faces are m or w followed by one or two digits; a missing digit, a third digit,
    // another letter, a trailing quote or a digit first are refused.
    for (const std::string face : {"m1", "w3", "m12"})
        EXPECT_TRUE(Store::Checks::Face(face).empty()) << face;
    for (const std::string face : {"", "m", "x1", "m123", "m1'", "1m"})
        EXPECT_FALSE(Store::Checks::Face(face).empty()) << face;
    // Without the last flag, negatives are refused and MaxAmount itself is allowed.
    EXPECT_TRUE(Store::Checks::Amount("coins", Store::Checks::MaxAmount, false).empty());
    EXPECT_FALSE(Store::Checks::Amount("coins", -1, false).empty());
    // With the flag, amounts down to -MaxAmount are allowed, but the lowest int64 is still
    // refused.
    EXPECT_TRUE(Store::Checks::Amount("change", -Store::Checks::MaxAmount, true).empty());
    EXPECT_FALSE(Store::Checks::Amount("change", INT64_MIN, true).empty());
}

}  // namespace
