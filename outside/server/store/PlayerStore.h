#pragma once
// The player store: accounts with their player information and tallies, the results of every
// round, and the seat leases that keep a player in one seat across server processes. One
// interface; SQLite (a file path) or PostgreSQL (a postgresql:// address) behind it, on one
// schema kept up to date by numbered migrations when the store opens.
//
// A store is one database connection and belongs to the thread that opened it; it blocks while
// the database works, so an event loop talks to it through AsyncPlayerStore. Text is UTF-8.
// Times are milliseconds since the Unix epoch, given by the caller.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Store {

enum class Fault {
    None,
    Invalid,      // the request itself is wrong (a bad key, nickname, amount ...)
    NotFound,     // no such account
    Exists,       // the account, or the round, is there already
    Unavailable,  // the database cannot be reached now; worth trying again later
    Failed,       // the database answered with an error (damaged file, newer schema ...)
};

struct Status {
    Fault fault = Fault::None;
    std::string message;
    bool ok() const { return fault == Fault::None; }
    static Status Ok() { return {}; }
};

template <class T>
struct Result {
    Status status;
    T value{};
    bool ok() const { return status.ok(); }
};

enum class Sex : int { Woman = 0, Man = 1 };

struct Account {
    std::string key;
    std::string nickname;  // UTF-8, fits the seat message's nickname in GBK
    Sex sex = Sex::Man;
    std::string face = "m1";
    std::string area;
    std::string title;
    int64_t coins = 0;
    int64_t points = 0;
    int64_t wins = 0, losses = 0, draws = 0;
    int64_t logins = 0, disconnects = 0, runaways = 0, timeouts = 0;
    int64_t created = 0;
    int64_t lastSeen = 0;
};

// What a new account starts with besides its key and password hash.
struct NewAccount {
    std::string key;
    std::string passwordHash;  // Argon2id string, as PasswordHash::Make gives it
    std::string nickname;      // empty: the key
    Sex sex = Sex::Man;
    std::string face = "m1";
    std::string area;
    std::string title;
    int64_t coins = 0;
    int64_t created = 0;
};

enum class Outcome : int { Loss = 0, Win = 1, Draw = 2 };

struct SeatResult {
    std::optional<std::string> key;  // nothing for a computer player
    int64_t coinChange = 0;          // as recorded: the real change once coins stop at zero
    int64_t pointsChange = 0;
    Outcome outcome = Outcome::Draw;
};

struct Round {
    std::string id;  // unique; the same id twice is refused, so a retry never counts twice
    std::string table;
    int64_t at = 0;
    int levelsGained = 0;
    int bombs = 0;
    int multiplier = 1;
    std::array<SeatResult, 4> seats;
};

struct Standing {
    std::string key;
    std::string nickname;
    int64_t points = 0;
    int64_t coins = 0;
};

enum class Entry { Accepted, Refused, Unavailable };

struct ImportReport {
    int added = 0;
    int kept = 0;  // keys the store already had: left as they are
};

class PlayerStore {
public:
    virtual ~PlayerStore() = default;

    // "sqlite" or "postgresql"
    virtual std::string Kind() const = 0;
    virtual int SchemaVersion() = 0;

    virtual Status CreateAccount(const NewAccount& account) = 0;
    // The stored hash of a key; NotFound for an unknown key. CheckPassword is this and the
    // verification; AsyncPlayerStore verifies off the store's thread.
    virtual Result<std::string> PasswordHashOf(const std::string& key) = 0;
    // An unknown key is verified against a dummy hash, so it costs what a wrong password does.
    Entry CheckPassword(const std::string& key, const std::string& password);
    virtual Result<Account> LoadProfile(const std::string& key) = 0;

    virtual Status SetNickname(const std::string& key, const std::string& nickname) = 0;
    virtual Status SetSex(const std::string& key, Sex sex) = 0;
    virtual Status SetFace(const std::string& key, const std::string& face) = 0;
    virtual Status SetArea(const std::string& key, const std::string& area) = 0;
    virtual Status SetTitle(const std::string& key, const std::string& title) = 0;
    virtual Status ResetPassword(const std::string& key, const std::string& passwordHash) = 0;
    virtual Status SetCoins(const std::string& key, int64_t coins) = 0;
    virtual Status Remove(const std::string& key) = 0;
    // Accounts in key order, at most `limit` from `offset`.
    virtual Result<std::vector<Account>> List(int offset, int limit) = 0;

    // The accounts file of the server ("key hash" lines). All or nothing: a bad line refuses
    // the whole file, and keys the store already has keep their own records.
    virtual Result<ImportReport> ImportAccountsFile(const std::string& path, int64_t now) = 0;

    virtual Status RecordLogin(const std::string& key, int64_t now) = 0;
    virtual Status RecordDisconnect(const std::string& key, int64_t now) = 0;
    // The penalty comes off the coins, which stop at zero; the value is what was taken.
    virtual Result<int64_t> RecordRunaway(const std::string& key, int64_t penalty, int64_t now) = 0;
    virtual Status RecordTimeout(const std::string& key, int64_t now) = 0;

    // The round and its four seats in one transaction: every account's coins, points and
    // tallies, or nothing at all. Coins and points stop at zero; the round is stored with the
    // changes really made, which the value gives back.
    virtual Result<Round> RecordRound(const Round& round) = 0;

    // The top `n` by points (then key).
    virtual Result<std::vector<Standing>> Standings(int n) = 0;
    // The latest `n` rounds the key played, newest first.
    virtual Result<std::vector<Round>> LastRounds(const std::string& key, int n) = 0;

    // One seat per player across processes. Take succeeds when no other process holds a live
    // lease on the key (a lease is live until its expiry time); the taker's own lease is
    // renewed. Renew extends only a live lease of the same process. The value says whether it
    // held.
    virtual Result<bool> TakeSeat(const std::string& key, const std::string& process, int64_t now,
                                  int64_t expiresAt) = 0;
    virtual Result<bool> RenewSeat(const std::string& key, const std::string& process, int64_t now,
                                   int64_t expiresAt) = 0;
    virtual Status ReleaseSeat(const std::string& key, const std::string& process) = 0;
};

struct OpenOptions {
    int connectTimeoutSeconds = 3;   // PostgreSQL: how long a connection attempt may take
    int busyTimeoutMs = 5000;        // SQLite: how long a write waits for another writer
    int statementTimeoutMs = 10000;  // PostgreSQL: the longest statement
    // SQLite: every commit waits for the disk (FULL). Off (NORMAL), a commit is safe from a
    // crash of the program but the last ones may be lost with the machine's power.
    bool sqliteSyncEveryCommit = true;
    int migrateTo = 0;               // the last migration to run; 0: all (an older schema, for tests)
};

// Opens (and creates or upgrades) the store at `location`: a file path for SQLite, or
// postgresql://user[:password]@host[:port]/database (postgres:// too) for PostgreSQL. A
// store whose database cannot be reached is still made: its requests fail as Unavailable and
// it connects again on the next request. Other problems (a bad location, a damaged file, a
// schema newer than this program) give no store and the reason.
Result<std::unique_ptr<PlayerStore>> OpenPlayerStore(const std::string& location,
                                                     const OpenOptions& options = {});

const char* FaultName(Fault fault);

}  // namespace Store
