#pragma once
// What the store accepts before it asks the database anything. Every check gives an empty
// string for good input, or what is wrong with it, for the caller to show.
#include <cstdint>
#include <string>

namespace Store::Checks {

// Coins, points and their changes stay within what the seat message's amounts carry exactly.
constexpr int64_t MaxAmount = 1'000'000'000'000'000;

// 1..16 printable single-byte characters, no spaces.
std::string Key(const std::string& key);
// Valid UTF-8, no control characters, every character one GBK can hold in a way the wire reads
// back, and at most the seat message's nickname width in GBK bytes.
std::string Nickname(const std::string& utf8);
// "m" (man) or "w" (woman) and one or two digits: the avatar the client draws.
std::string Face(const std::string& face);
// Two-byte GBK characters only, within the seat message's field width.
std::string Area(const std::string& utf8);
std::string Title(const std::string& utf8);
// 1..64 printable single-byte characters: round ids, process names of seat leases.
std::string Name(const std::string& what, const std::string& name);
// Valid UTF-8 without control characters, at most 64 bytes.
std::string TableName(const std::string& utf8);
std::string Amount(const std::string& what, int64_t amount, bool mayBeNegative);

}  // namespace Store::Checks
