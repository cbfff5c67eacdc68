#pragma once
// The game server's use of the player store: entries checked against the accounts there (the
// password, the seat lease that keeps a player at one table across server processes, the
// account's player information), optional sign-up, and the bookkeeping the tables report
// through their events (rounds, logins, disconnects, time-outs, runaways). Everything goes
// through AsyncPlayerStore, so the event loop never waits for the database; a database that
// is away delays only the bookkeeping (rounds are kept until it is back) and refuses the
// entries it cannot check.
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "net/Links.h"
#include "store/AsyncPlayerStore.h"
#include "table/GameTable.h"

namespace Server {

struct StoreBridgeOptions {
    bool signUp = false;             // an unknown key with a password makes its account
    int64_t signUpCoins = 20000;
    int64_t leaseMs = 60000;         // a seat lease lives this long unless renewed
    int64_t renewMs = 20000;         // and is renewed this often while the player sits
    std::string process;             // host:pid:start, the holder of this process's leases
    int64_t startedAt = 0;           // ms since the epoch: the first part of every round id
};

// host:pid:start-time of this process, as its seat leases name it.
std::string ProcessName(int64_t startedAt);

// The account's player information as the table's seat message carries it (GBK for the wire).
PlayerProfile ProfileOf(const Store::Account& account);

class StoreBridge {
public:
    using LogSink = std::function<void(const std::string&)>;
    StoreBridge(Store::AsyncPlayerStore& store, StoreBridgeOptions options, LogSink log);
    ~StoreBridge();
    StoreBridge(const StoreBridge&) = delete;
    StoreBridge& operator=(const StoreBridge&) = delete;

    // For LinkSide::checkEntry and LinkSide::entered.
    void CheckEntry(const EntryQuestion& question, std::function<void(EntryAnswer)> done);
    void Entered(int table, int seat, const PlayerProfile& profile);
    // For TableConfig::events.
    TableEvents Events();

    // Lets go of every lease this process holds (at the end).
    void ReleaseAll();
    size_t Leases() const { return m_seated.size(); }

private:
    void Admit(const EntryQuestion& question, std::function<void(EntryAnswer)> done);
    void SignUp(const EntryQuestion& question, std::function<void(EntryAnswer)> done);
    void Release(const std::string& key);
    void Renew();
    void RecordRound(const RoundReport& report);
    static int64_t Now();

    Store::AsyncPlayerStore& m_store;
    StoreBridgeOptions m_options;
    LogSink m_log;
    // Keys seated here, with the number of seats they hold (a key sits once, but an entry
    // refused for a key already seated must not let go of its lease).
    std::map<std::string, int> m_seated;
    QObject m_context;     // answers of the sign-up hashes come back through it
    QThreadPool m_hashes;  // after m_context: it waits for its hashes before the context goes
    QTimer m_renew;
};

}  // namespace Server
