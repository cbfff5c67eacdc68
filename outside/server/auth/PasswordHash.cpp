/*
 * Makes and checks Argon2id hashes through libsodium, which Ready starts once on first use. Make
 * and Verify give nothing or false when libsodium cannot start. Dummy builds one hash at its first
 * call and returns that same string afterwards.
 */
#include "auth/PasswordHash.h"

#include <sodium.h>

#include <cstring>

namespace PasswordHash {

namespace {

bool Ready()
{
    // A function-local static runs sodium_init once, even under racing threads; only its -1
    // (failure) counts as not ready, since 1 means already started.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

Cost InteractiveCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Cost CheapCost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::optional<std::string> Make(const std::string& password, Cost cost)
{
    if (!Ready())
        return std::nullopt;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), cost.ops, cost.memory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(hash);
}

bool Verify(const std::string& hash, const std::string& password)
{
    // The string form with its terminator fits in crypto_pwhash_STRBYTES, so anything that long is
    // refused before libsodium reads it.
    if (!Ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool LooksValid(const std::string& hash)
{
    static const char prefix[] = "$argon2id$";
    if (hash.size() >= crypto_pwhash_STRBYTES || hash.compare(0, sizeof prefix - 1, prefix) != 0)
        return false;
    for (char c : hash)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

const std::string& Dummy()
{
    // Random bytes as the password: no one can enter with it, and it is never the same twice.
    static const std::string dummy = [] {
        unsigned char secret[32];
        if (Ready())
            randombytes_buf(secret, sizeof secret);
        else
            std::memset(secret, 0x5a, sizeof secret);
        const std::string password(reinterpret_cast<const char*>(secret), sizeof secret);
        // When libsodium cannot start, Make gives nothing and the dummy is empty, which Verify
        // refuses at once.
        return Make(password, InteractiveCost()).value_or(std::string());
    }();
    return dummy;
}

}  // namespace PasswordHash
