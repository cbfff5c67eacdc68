/*
 * Connects the tables and the entry checks to an asynchronous player store. An entry goes through
 * CheckPassword, then Admit: that takes a seat lease named after this process, loads the account
 * as a PlayerProfile and records the login. With signUp set, an unknown key is first made into an
 * account by SignUp. Entered, seatFreed and ReleaseAll keep m_seated, the keys this process holds
 * seats for. The renew timer walks m_seated to keep each lease alive. The TableEvents from Events
 * record rounds, disconnects, time-outs and runaways, and every store answer is handled back on
 * m_context's thread.
 */
#include "net/StoreBridge.h"

#include <QDateTime>
#include <QHostInfo>
#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <unistd.h>
#include <utility>

#include "auth/PasswordHash.h"
#include "table/Profiles.h"

namespace Server {

namespace {

using Store::Fault;
using Verdict = EntryAnswer::Verdict;

// Negative values become 0 and values past the int32 range become its maximum: -3 gives 0, and
// 5000000000 gives 2147483647.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// Only negatives are cut, to 0; every other value passes as it is.
uint64_t Clamp64(int64_t v) { return static_cast<uint64_t>(std::max<int64_t>(v, 0)); }

// A key as the log shows it: whatever a client sent, one line of plain characters.
std::string Printable(const std::string& key)
{
    std::string printable;
    // Every byte outside 0x20..0x7E becomes '?', line breaks and non-ASCII bytes included: "a\nb"
    // is logged as "a?b".
    for (char ch : key)
        printable += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    return printable;
}

}  // namespace

std::string ProcessName(int64_t startedAt)
{
    // Host, process id and start time together tell apart two processes on one host, and a restart
    // that reuses a process id. The result is the owner name of every seat lease this bridge
    // takes.
    return QHostInfo::localHostName().toStdString() + ":" + std::to_string(::getpid()) + ":"
           + std::to_string(startedAt);
}

PlayerProfile ProfileOf(const Store::Account& a)
{
    PlayerProfile p = MakeHumanProfile(a.key, Clamp64(a.coins));
    // An account without a nickname shows its key. Area and title replace the newcomer's values
    // only when set, and a missing face is picked by sex.
    const std::string name = a.nickname.empty() ? a.key : a.nickname;
    p.logName = name;
    p.nickname = ToGbk(name);
    p.sex = a.sex == Store::Sex::Man ? 1 : 0;
    p.face = a.face.empty() ? std::string(p.sex ? "m1" : "w1") : a.face;
    if (!a.area.empty())
        p.area = ToGbk(a.area);
    if (!a.title.empty())
        p.title = ToGbk(a.title);
    p.points = Clamp64(a.points);
    p.wins = Clamp32(a.wins);
    p.losses = Clamp32(a.losses);
    // This entry's login is recorded as it is shown.
    p.logins = Clamp32(a.logins + 1);
    p.disconnects = Clamp32(a.disconnects);
    p.kept = true;
    return p;
}

StoreBridge::StoreBridge(Store::AsyncPlayerStore& store, StoreBridgeOptions options, LogSink log)
    : m_store(store), m_options(std::move(options)), m_log(std::move(log))
{
    if (m_options.process.empty())
        m_options.process = ProcessName(m_options.startedAt);
    // One hashing thread: sign-ups hash one at a time, away from the loop and the store.
    m_hashes.setMaxThreadCount(1);
    QObject::connect(&m_renew, &QTimer::timeout, &m_context, [this] { Renew(); });
    // The timer runs on m_context, so Renew runs on the same thread as the store answers; an
    // interval under 100 ms is raised to 100.
    m_renew.start(static_cast<int>(std::max<int64_t>(m_options.renewMs, 100)));
}

StoreBridge::~StoreBridge()
{
    // The timer stops first, so no renewal starts while the hash thread is waited for.
    m_renew.stop();
    m_hashes.waitForDone();
}

int64_t StoreBridge::Now() { return QDateTime::currentMSecsSinceEpoch(); }

void StoreBridge::CheckEntry(const EntryQuestion& question, std::function<void(EntryAnswer)> done)
{
    // A reconnect is accepted with no profile and takes no lease, and a refused reconnect never
    // signs up. With signUp off, a refused key stays refused.
    m_store.CheckPassword(question.key, question.password,
                          [this, question, done = std::move(done)](Store::Entry entry) mutable {
                              switch (entry) {
                              case Store::Entry::Accepted:
                                  // A reconnect finds the player seated here, lease and all.
                                  if (question.reconnect)
                                      done(EntryAnswer{Verdict::Accepted, std::nullopt});
                                  else
                                      Admit(question, std::move(done));
                                  return;
                              case Store::Entry::Unavailable:
                                  done(EntryAnswer{Verdict::Unavailable, std::nullopt});
                                  return;
                              case Store::Entry::Refused:
                                  if (m_options.signUp && !question.reconnect)
                                      SignUp(question, std::move(done));
                                  else
                                      done(EntryAnswer{Verdict::Refused, std::nullopt});
                                  return;
                              }
                          });
}

void StoreBridge::Admit(const EntryQuestion& question, std::function<void(EntryAnswer)> done)
{
    // The lease first: a player seated by another process is not let in here, and the
    // profile read after it is the one that process left.
    const int64_t now = Now();
    const std::string process = m_options.process;
    const int64_t expiry = now + m_options.leaseMs;
    const std::string key = question.key;
    m_store.Call<Store::Result<Store::Account>>(
        [key, process, now, expiry](Store::PlayerStore& store) {
            Store::Result<Store::Account> answer;
            const Store::Result<bool> lease = store.TakeSeat(key, process, now, expiry);
            if (!lease.ok()) {
                answer.status = lease.status;
                return answer;
            }
            if (!lease.value) {
                // A lease held by another process comes back as an Exists fault, which the answer
                // below turns into SeatedElsewhere.
                answer.status = Store::Status{Fault::Exists, "seat held by another process"};
                return answer;
            }
            answer = store.LoadProfile(key);
            if (!answer.ok())
                store.ReleaseSeat(key, process);
            return answer;
        },
        [this, key, done = std::move(done)](Store::Result<Store::Account> account) {
            if (account.ok()) {
                // Recorded now; a login refused by a full table still counted as one.
                m_store.Call<Store::Status>(
                    [key, now = Now()](Store::PlayerStore& store) { return store.RecordLogin(key, now); },
                    [this, key](Store::Status status) {
                        if (!status.ok())
                            m_log("store: the login of " + key + " was not recorded: " + status.message);
                    });
                done(EntryAnswer{Verdict::Accepted, ProfileOf(account.value)});
                return;
            }
            // Exists becomes SeatedElsewhere and Unavailable stays Unavailable. NotFound (an
            // account gone after its password checked) is refused, and every other fault fails the
            // entry with a log line.
            const Fault fault = account.status.fault;
            if (fault == Fault::Exists) {
                done(EntryAnswer{Verdict::SeatedElsewhere, std::nullopt});
            } else if (fault == Fault::Unavailable) {
                done(EntryAnswer{Verdict::Unavailable, std::nullopt});
            } else {
                m_log("store: the entry of " + Printable(key) + " could not be checked: "
                      + std::string(Store::FaultName(fault)) + " " + account.status.message);
                done(EntryAnswer{fault == Fault::NotFound ? Verdict::Refused : Verdict::Failed, std::nullopt});
            }
        });
}

void StoreBridge::SignUp(const EntryQuestion& question, std::function<void(EntryAnswer)> done)
{
    // Only an unknown key makes an account: a known one with a wrong password stays refused.
    const std::string key = question.key;
    // The key is looked up first: only a NotFound result goes on to hashing. An Unavailable store
    // answers Unavailable, and a found account or any other fault is refused.
    m_store.Call<Store::Result<Store::Account>>(
        [key](Store::PlayerStore& store) { return store.LoadProfile(key); },
        [this, question, done = std::move(done)](Store::Result<Store::Account> found) mutable {
            // An empty password makes no account.
            if (question.password.empty() && found.status.fault == Fault::NotFound) {
                done(EntryAnswer{Verdict::Refused, std::nullopt});
                return;
            }
            if (found.status.fault == Fault::Unavailable) {
                done(EntryAnswer{Verdict::Unavailable, std::nullopt});
                return;
            }
            if (found.status.fault != Fault::NotFound) {
                done(EntryAnswer{Verdict::Refused, std::nullopt});
                return;
            }
            // The hash costs a good part of a second: on a thread of its own, never the loop's
            // nor the store's.
            auto shared = std::make_shared<std::function<void(EntryAnswer)>>(std::move(done));
            m_hashes.start([this, question, shared] {
                // No hash from Make fails the entry without touching the store.
                std::optional<std::string> hash = PasswordHash::Make(question.password, PasswordHash::InteractiveCost());
                // The hash's answer is queued back to m_context's thread, where the store calls
                // below are made.
                QMetaObject::invokeMethod(&m_context, [this, question, shared, hash = std::move(hash)] {
                    if (!hash) {
                        (*shared)(EntryAnswer{Verdict::Failed, std::nullopt});
                        return;
                    }
                    Store::NewAccount account;
                    account.key = question.key;
                    account.passwordHash = *hash;
                    account.coins = m_options.signUpCoins;
                    account.created = Now();
                    m_store.Call<Store::Status>(
                        [account](Store::PlayerStore& store) { return store.CreateAccount(account); },
                        [this, question, shared](Store::Status status) {
                            // Two entries signing the same key up at once: the second finds it made.
                            if (!status.ok() && status.fault != Fault::Exists) {
                                m_log("store: sign-up of " + Printable(question.key) + " refused: " + status.message);
                                (*shared)(EntryAnswer{status.fault == Fault::Unavailable ? Verdict::Unavailable
                                                                                         : Verdict::Refused,
                                                      std::nullopt});
                                return;
                            }
                            if (status.ok())
                                m_log("store: account " + question.key + " signed up with "
                                      + std::to_string(m_options.signUpCoins) + " coins");
                            // The password is checked again: the key may have been made by
                            // another entry with another password.
                            EntryQuestion again = question;
                            // On success the entry goes through Admit like any other, lease and
                            // login included.
                            m_store.CheckPassword(again.key, again.password, [this, again, shared](Store::Entry e) {
                                if (e == Store::Entry::Accepted)
                                    Admit(again, *shared);
                                else
                                    (*shared)(EntryAnswer{e == Store::Entry::Unavailable ? Verdict::Unavailable
                                                                                         : Verdict::Refused,
                                                          std::nullopt});
                            });
                        });
                });
            });
        });
}

void StoreBridge::Entered(int table, int seat, const PlayerProfile& profile)
{
    (void)table;
    // m_seated is used as a set: the value is always 1. A turned-away entry lets go of its lease,
    // unless the key is already seated here, where letting go would drop the lease that seat
    // stands on.
    if (seat >= 0)
        m_seated[profile.key] = 1;
    else if (!m_seated.count(profile.key))
        Release(profile.key);
}

void StoreBridge::Release(const std::string& key)
{
    // Fire and forget: the entry is not held up by it, and a failure is only logged.
    m_store.Call<Store::Status>(
        [key, process = m_options.process](Store::PlayerStore& store) { return store.ReleaseSeat(key, process); },
        [this, key](Store::Status status) {
            // A lease not let go simply runs out.
            if (!status.ok())
                m_log("store: the seat lease of " + key + " was not let go: " + status.message);
        });
}

void StoreBridge::ReleaseAll()
{
    // Each lease is let go in its own store call, and the record is emptied at once, before any of
    // them answers.
    for (const auto& [key, count] : m_seated)
        Release(key);
    m_seated.clear();
}

void StoreBridge::Renew()
{
    const int64_t now = Now();
    // Each seated key's lease is pushed to now plus leaseMs. A store error is not logged and the
    // key is simply tried at the next tick.
    for (const auto& [key, count] : m_seated)
        m_store.Call<Store::Result<bool>>(
            [key, process = m_options.process, now, expiry = now + m_options.leaseMs](Store::PlayerStore& store) {
                return store.RenewSeat(key, process, now, expiry);
            },
            [this, key](Store::Result<bool> held) {
                if (held.ok() && !held.value)
                    m_log("store: the seat lease of " + key + " had run out; taken again");
                // Run out (the database was away longer than a lease): take it again if free.
                if (held.ok() && !held.value)
                    m_store.Call<Store::Result<bool>>(
                        [key, process = m_options.process, now = Now(), lease = m_options.leaseMs](
                            Store::PlayerStore& store) { return store.TakeSeat(key, process, now, now + lease); },
                        [this, key](Store::Result<bool> taken) {
                            if (taken.ok() && !taken.value)
                                m_log("store: the seat of " + key + " is held by another process now");
                        });
            });
}

void StoreBridge::RecordRound(const RoundReport& report)
{
    Store::Round round;
    // The id joins the process start with table and round number: start 42, table 0, round 7 give
    // "42:0:7", unique within one process run.
    round.id = std::to_string(m_options.startedAt) + ":" + std::to_string(report.table) + ":"
               + std::to_string(report.number);
    round.table = std::to_string(report.table);
    round.at = Now();
    round.levelsGained = report.levelsGained;
    round.bombs = report.bombs;
    round.multiplier = report.multiplier;
    bool anyKept = false;
    for (size_t s = 0; s < 4; ++s) {
        const RoundReport::Seat& seat = report.seats[s];
        round.seats[s].key = seat.key;
        round.seats[s].coinChange = seat.coinChange;
        round.seats[s].pointsChange = seat.pointsChange;
        // A seat not marked win is recorded as a loss.
        round.seats[s].outcome = seat.win ? Store::Outcome::Win : Store::Outcome::Loss;
        anyKept = anyKept || seat.key.has_value();
    }
    // A round whose four seats all lack a key is not sent to the store.
    if (!anyKept)
        return;  // computer players and keys without accounts only: nothing to keep
    m_store.RecordRound(round, [this, id = round.id](Store::Result<Store::Round> written) {
        if (written.ok())
            m_log("store: round " + id + " recorded");
        else
            m_log("store: round " + id + " not recorded: " + std::string(Store::FaultName(written.status.fault))
                  + " " + written.status.message);
    });
}

TableEvents StoreBridge::Events()
{
    // tally makes a table event that records one tally for a key. It takes the time when the event
    // is raised, not when the store gets to it, and logs only a failure; the table number is not
    // used.
    auto tally = [this](const char* what, std::function<Store::Status(Store::PlayerStore&, const std::string&, int64_t)> call) {
        return [this, what, call](int, const std::string& key) {
            m_store.Call<Store::Status>([call, key, now = Now()](Store::PlayerStore& store) { return call(store, key, now); },
                                        [this, what, key](Store::Status status) {
                                            if (!status.ok())
                                                m_log(std::string("store: the ") + what + " of " + key
                                                      + " was not recorded: " + status.message);
                                        });
        };
    };
    TableEvents events;
    events.roundEnded = [this](const RoundReport& report) { RecordRound(report); };
    events.disconnected = tally("disconnect", [](Store::PlayerStore& s, const std::string& key, int64_t now) {
        return s.RecordDisconnect(key, now);
    });
    events.timedOut = tally("time-out", [](Store::PlayerStore& s, const std::string& key, int64_t now) {
        return s.RecordTimeout(key, now);
    });
    // The store answers with the coins it took, which is what the log shows.
    events.ranAway = [this](int, const std::string& key, int64_t penalty) {
        m_store.Call<Store::Result<int64_t>>(
            [key, penalty, now = Now()](Store::PlayerStore& store) { return store.RecordRunaway(key, penalty, now); },
            [this, key](Store::Result<int64_t> taken) {
                if (taken.ok())
                    m_log("store: " + key + " ran away from a round and paid " + std::to_string(taken.value) + " coins");
                else
                    m_log("store: the runaway of " + key + " was not recorded: " + taken.status.message);
            });
    };
    events.seatFreed = [this](int, const std::string& key) {
        // Only a key this process marked as seated has its lease let go, so a key freed twice, or
        // never seated here, leads to no store call.
        if (m_seated.erase(key))
            Release(key);
    };
    return events;
}

}  // namespace Server
