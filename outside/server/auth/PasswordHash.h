#pragma once
// Password hashes as the accounts file and the player store both keep them: Argon2id in
// libsodium's string form, which carries its own salt and cost. Passwords themselves are never
// stored nor logged. Safe to call from any thread.
#include <cstddef>
#include <optional>
#include <string>

namespace PasswordHash {

// The cost of a new hash; the program uses libsodium's interactive limits.
struct Cost {
    unsigned long long ops;
    size_t memory;
};
Cost InteractiveCost();
// The least cost libsodium accepts: for tests that make many accounts.
Cost CheapCost();

// A new hash of `password`; nothing when libsodium cannot start or memory runs out.
std::optional<std::string> Make(const std::string& password, Cost cost);

// True when `hash` is the hash of `password`. A damaged hash is simply no match.
bool Verify(const std::string& hash, const std::string& password);

// A well-formed Argon2id string of a size libsodium can verify.
bool LooksValid(const std::string& hash);

// A hash of a password nobody knows, made once per process at the interactive cost: checking
// an unknown key against it costs what a wrong password does.
const std::string& Dummy();

}  // namespace PasswordHash
