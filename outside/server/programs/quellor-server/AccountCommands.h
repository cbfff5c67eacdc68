#pragma once
// The account commands of quellor-server: each works on the player store, prints what it did
// and ends the program, with no server started. Passwords come on standard input, never on a
// command line.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "auth/PasswordHash.h"
#include "store/PlayerStore.h"

namespace AccountCommands {

struct Command {
    enum class Kind {
        Add, ResetPassword, Remove, SetNickname, SetSex, SetFace, SetCoins, List, Import, Standings
    } kind = Kind::List;
    std::string key;
    std::string value;       // nickname, m|w, face, coins, file
    int count = 10;          // --standings N
    std::string player;      // --standings --player KEY: that player's last rounds too
    int64_t coins = 20000;   // of a new account
    PasswordHash::Cost cost = PasswordHash::InteractiveCost();
};

// Takes the keys of an accounts file into the store, the keys it already has kept as they are;
// the new accounts start with `coins`.
Store::Result<Store::ImportReport> Import(Store::PlayerStore& store, const std::string& path, int64_t coins,
                                          int64_t now);

// Runs the command on the store at `location`; gives the program's exit code (0 done, 1 the
// store refused or failed, 2 a bad request).
int Run(const Command& command, const std::string& location, std::istream& input);

}  // namespace AccountCommands
