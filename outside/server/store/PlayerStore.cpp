#include "store/PlayerStore.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>

#include "auth/PasswordHash.h"
#include "store/Checks.h"
#include "store/Location.h"
#include "store/Schema.h"

namespace Store {

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None: return "ok";
    case Fault::Invalid: return "invalid";
    case Fault::NotFound: return "not found";
    case Fault::Exists: return "exists";
    case Fault::Unavailable: return "unavailable";
    case Fault::Failed: return "failed";
    }
    return "?";
}

Entry PlayerStore::CheckPassword(const std::string& key, const std::string& password)
{
    const Result<std::string> hash = PasswordHashOf(key);
    if (hash.ok())
        return PasswordHash::Verify(hash.value, password) ? Entry::Accepted : Entry::Refused;
    if (hash.status.fault == Fault::NotFound || hash.status.fault == Fault::Invalid) {
        const bool ignored = PasswordHash::Verify(PasswordHash::Dummy(), password);
        (void)ignored;
        return Entry::Refused;
    }
    return Entry::Unavailable;
}

namespace {

using Schema::Dialect;

Status Bad(const std::string& message) { return {Fault::Invalid, message}; }

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QVariant& v) { return v.toString().toStdString(); }
QVariant I(int64_t v) { return QVariant(static_cast<qlonglong>(v)); }

// Statement and table names are never built from input: every value travels as a bound
// parameter.
class SqlStore final : public PlayerStore {
public:
    SqlStore(const Location& location, const OpenOptions& options)
        : m_location(location),
          m_options(options),
          m_dialect(location.kind == Location::Kind::PostgreSQL ? Dialect::PostgreSQL : Dialect::SQLite),
          m_name(QStringLiteral("quellor-store-%1").arg(++s_connections))
    {
    }

    ~SqlStore() override
    {
        Drop();
        m_db = QSqlDatabase();
        if (m_added)
            QSqlDatabase::removeDatabase(m_name);
    }

    std::string Kind() const override { return Pg() ? "postgresql" : "sqlite"; }

    int SchemaVersion() override
    {
        if (!EnsureOpen().ok())
            return -1;
        int version = -1;
        ReadVersion(version);
        return version;
    }

    Status EnsureOpen()
    {
        if (m_open)
            return {};
        if (m_opening)
            return {Fault::Unavailable, "the connection to the store was lost while it was set up"};
        if (!m_added) {
            m_db = QSqlDatabase::addDatabase(Pg() ? "QPSQL" : "QSQLITE", m_name);
            m_added = true;
            if (!m_db.isValid())
                return {Fault::Failed, std::string("the Qt SQL driver for ") + Kind() + " is not installed"};
        }
        if (Pg()) {
            m_db.setHostName(Q(m_location.host));
            m_db.setPort(m_location.port);
            m_db.setUserName(Q(m_location.user));
            m_db.setPassword(Q(m_location.password));
            m_db.setDatabaseName(Q(m_location.database));
            m_db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(std::max(1, m_options.connectTimeoutSeconds)));
        } else {
            m_db.setDatabaseName(Q(m_location.path));
        }
        if (!m_db.open()) {
            const std::string why = m_db.lastError().text().toStdString();
            m_db.close();
            if (Pg())
                return {Fault::Unavailable, "cannot reach the PostgreSQL store: " + why};
            return {Fault::Failed, "cannot open the SQLite store " + m_location.path + ": " + why};
        }
        m_open = true;
        m_opening = true;
        Status s = Prepare();
        if (s.ok())
            s = Migrate();
        m_opening = false;
        if (!s.ok())
            Drop();
        return s;
    }

    Status CreateAccount(const NewAccount& a) override
    {
        const std::string nickname = a.nickname.empty() ? a.key : a.nickname;
        for (const std::string& why : {Checks::Key(a.key), Checks::Nickname(nickname), Checks::Face(a.face),
                                       Checks::Area(a.area), Checks::Title(a.title),
                                       Checks::Amount("the coins", a.coins, false)})
            if (!why.empty())
                return Bad(why);
        if (!PasswordHash::LooksValid(a.passwordHash))
            return Bad("the password hash is not an Argon2id hash");
        if (a.sex != Sex::Man && a.sex != Sex::Woman)
            return Bad("sex is 0 or 1");
        int64_t rows = 0;
        Status s = Run("create an account",
                       "INSERT INTO accounts (account_key, password_hash, nickname, sex, face, area, title, coins,"
                       " created_at, last_seen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (account_key) DO NOTHING",
                       {Q(a.key), Q(a.passwordHash), Q(nickname), static_cast<int>(a.sex), Q(a.face), Q(a.area),
                        Q(a.title), I(a.coins), I(a.created), I(a.created)},
                       nullptr, &rows);
        if (s.ok() && rows == 0)
            return {Fault::Exists, "the key " + a.key + " has an account already"};
        return s;
    }

    Result<std::string> PasswordHashOf(const std::string& key) override
    {
        Result<std::string> r;
        if (const std::string why = Checks::Key(key); !why.empty()) {
            r.status = Bad(why);
            return r;
        }
        bool found = false;
        r.status = Run("read a password hash", "SELECT password_hash FROM accounts WHERE account_key = ?", {Q(key)},
                       [&](QSqlQuery& q) {
                           found = true;
                           r.value = S(q.value(0));
                       });
        if (r.ok() && !found)
            r.status = NoAccount(key);
        return r;
    }

    Result<Account> LoadProfile(const std::string& key) override
    {
        Result<Account> r;
        if (const std::string why = Checks::Key(key); !why.empty()) {
            r.status = Bad(why);
            return r;
        }
        bool found = false;
        r.status = Run("load a profile", QString(AccountColumns) + " FROM accounts WHERE account_key = ?", {Q(key)},
                       [&](QSqlQuery& q) {
                           found = true;
                           r.value = ReadAccount(q);
                       });
        if (r.ok() && !found)
            r.status = NoAccount(key);
        return r;
    }

    Status SetNickname(const std::string& key, const std::string& nickname) override
    {
        return SetText(key, "nickname", nickname, Checks::Nickname(nickname));
    }
    Status SetFace(const std::string& key, const std::string& face) override
    {
        return SetText(key, "face", face, Checks::Face(face));
    }
    Status SetArea(const std::string& key, const std::string& area) override
    {
        return SetText(key, "area", area, Checks::Area(area));
    }
    Status SetTitle(const std::string& key, const std::string& title) override
    {
        return SetText(key, "title", title, Checks::Title(title));
    }
    Status ResetPassword(const std::string& key, const std::string& passwordHash) override
    {
        return SetText(key, "password_hash", passwordHash,
                       PasswordHash::LooksValid(passwordHash) ? "" : "the password hash is not an Argon2id hash");
    }

    Status SetSex(const std::string& key, Sex sex) override
    {
        if (sex != Sex::Man && sex != Sex::Woman)
            return Bad("sex is 0 or 1");
        return UpdateOne(key, "set the sex", "UPDATE accounts SET sex = ? WHERE account_key = ?",
                         {static_cast<int>(sex), Q(key)});
    }

    Status SetCoins(const std::string& key, int64_t coins) override
    {
        if (const std::string why = Checks::Amount("the coins", coins, false); !why.empty())
            return Bad(why);
        return UpdateOne(key, "set the coins", "UPDATE accounts SET coins = ? WHERE account_key = ?", {I(coins), Q(key)});
    }

    Status Remove(const std::string& key) override
    {
        if (const std::string why = Checks::Key(key); !why.empty())
            return Bad(why);
        return Write("remove an account", [&]() -> Status {
            int64_t rows = 0;
            Status s = Run("remove an account", "DELETE FROM accounts WHERE account_key = ?", {Q(key)}, nullptr, &rows);
            if (s.ok() && rows == 0)
                return NoAccount(key);
            if (s.ok())
                s = Run("remove an account's lease", "DELETE FROM seat_leases WHERE account_key = ?", {Q(key)});
            return s;
        });
    }

    Result<std::vector<Account>> List(int offset, int limit) override
    {
        Result<std::vector<Account>> r;
        if (offset < 0 || limit < 0 || limit > 100000) {
            r.status = Bad("offset and limit are 0 or more, the limit at most 100000");
            return r;
        }
        r.status = Run("list the accounts", QString(AccountColumns) + " FROM accounts ORDER BY account_key LIMIT ? OFFSET ?",
                       {limit, offset}, [&](QSqlQuery& q) { r.value.push_back(ReadAccount(q)); });
        return r;
    }

    Result<ImportReport> ImportAccountsFile(const std::string& path, int64_t now) override
    {
        Result<ImportReport> r;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            r.status = Bad("cannot read " + path);
            return r;
        }
        // The whole file is read and checked first, so a damaged file changes nothing.
        std::map<std::string, std::string> hashes;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            const size_t blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            const std::string hash = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            if (line.size() > 512 || !Checks::Key(key).empty() || !PasswordHash::LooksValid(hash)) {
                r.status = Bad(path + " line " + std::to_string(number) + " is not a key and an Argon2id hash");
                return r;
            }
            if (hashes.size() >= 1000000) {
                r.status = Bad(path + " holds more than a million accounts");
                return r;
            }
            hashes[key] = hash;  // a later line for the same key wins, as in the server's own reading
        }
        if (in.bad()) {
            r.status = Bad("cannot read " + path);
            return r;
        }
        r.status = Write("import accounts", [&]() -> Status {
            r.value = {};
            for (const auto& [key, hash] : hashes) {
                int64_t rows = 0;
                Status s = Run("import an account",
                               "INSERT INTO accounts (account_key, password_hash, nickname, created_at, last_seen)"
                               " VALUES (?, ?, ?, ?, ?) ON CONFLICT (account_key) DO NOTHING",
                               {Q(key), Q(hash), Q(key), I(now), I(now)}, nullptr, &rows);
                if (!s.ok())
                    return s;
                (rows > 0 ? r.value.added : r.value.kept) += 1;
            }
            return {};
        });
        return r;
    }

    Status RecordLogin(const std::string& key, int64_t now) override
    {
        return UpdateOne(key, "record a login", "UPDATE accounts SET logins = logins + 1, last_seen = ? WHERE account_key = ?",
                         {I(now), Q(key)});
    }

    Status RecordDisconnect(const std::string& key, int64_t now) override
    {
        return UpdateOne(key, "record a disconnect",
                         "UPDATE accounts SET disconnects = disconnects + 1, last_seen = ? WHERE account_key = ?",
                         {I(now), Q(key)});
    }

    Status RecordTimeout(const std::string& key, int64_t now) override
    {
        return UpdateOne(key, "record a time-out",
                         "UPDATE accounts SET timeouts = timeouts + 1, last_seen = ? WHERE account_key = ?",
                         {I(now), Q(key)});
    }

    Result<int64_t> RecordRunaway(const std::string& key, int64_t penalty, int64_t now) override
    {
        Result<int64_t> r;
        for (const std::string& why : {Checks::Key(key), Checks::Amount("the penalty", penalty, false)})
            if (!why.empty()) {
                r.status = Bad(why);
                return r;
            }
        r.status = Write("record a runaway", [&]() -> Status {
            int64_t coins = 0, points = 0;
            if (Status s = LockAccount(key, coins, points); !s.ok())
                return s;
            r.value = coins - std::max<int64_t>(0, coins - penalty);
            return Run("record a runaway",
                       QString("UPDATE accounts SET coins = %1(0, coins - ?), runaways = runaways + 1, last_seen = ?"
                               " WHERE account_key = ?")
                           .arg(Max()),
                       {I(penalty), I(now), Q(key)});
        });
        return r;
    }

    Result<Round> RecordRound(const Round& round) override
    {
        Result<Round> r;
        if (Status s = CheckRound(round); !s.ok()) {
            r.status = s;
            return r;
        }
        // Rows are locked in key order, so two rounds sharing players never wait on each other
        // in a circle.
        std::vector<int> order;
        for (int seat = 0; seat < 4; ++seat)
            if (round.seats[static_cast<size_t>(seat)].key)
                order.push_back(seat);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return *round.seats[static_cast<size_t>(a)].key < *round.seats[static_cast<size_t>(b)].key;
        });

        r.status = Write("record a round", [&]() -> Status {
            r.value = round;
            bool known = false;
            Status s = Run("record a round", "SELECT 1 FROM rounds WHERE round_id = ?", {Q(round.id)},
                           [&](QSqlQuery&) { known = true; });
            if (s.ok() && known)
                return {Fault::Exists, "the round " + round.id + " is recorded already"};
            for (int seat : order) {
                if (!s.ok())
                    return s;
                SeatResult& result = r.value.seats[static_cast<size_t>(seat)];
                int64_t coins = 0, points = 0;
                s = LockAccount(*result.key, coins, points);
                if (!s.ok())
                    return s;
                result.coinChange = std::max<int64_t>(0, coins + result.coinChange) - coins;
                result.pointsChange = std::max<int64_t>(0, points + result.pointsChange) - points;
                s = Run("record a round's seat",
                        QString("UPDATE accounts SET coins = %1(0, coins + ?), points = %1(0, points + ?),"
                                " wins = wins + ?, losses = losses + ?, draws = draws + ? WHERE account_key = ?")
                            .arg(Max()),
                        {I(result.coinChange), I(result.pointsChange), result.outcome == Outcome::Win ? 1 : 0,
                         result.outcome == Outcome::Loss ? 1 : 0, result.outcome == Outcome::Draw ? 1 : 0,
                         Q(*result.key)});
            }
            if (!s.ok())
                return s;
            int64_t seq = -1;
            s = Run("record a round",
                    "INSERT INTO rounds (round_id, table_name, played_at, levels_gained, bombs, multiplier)"
                    " VALUES (?, ?, ?, ?, ?, ?) RETURNING seq",
                    {Q(round.id), Q(round.table), I(round.at), round.levelsGained, round.bombs, round.multiplier},
                    [&](QSqlQuery& q) { seq = q.value(0).toLongLong(); });
            if (s.fault == Fault::Exists)
                s.message = "the round " + round.id + " is recorded already";
            for (int seat = 0; s.ok() && seat < 4; ++seat) {
                const SeatResult& result = r.value.seats[static_cast<size_t>(seat)];
                s = Run("record a round's seat",
                        "INSERT INTO round_seats (round_seq, seat, account_key, coin_change, points_change, outcome)"
                        " VALUES (?, ?, ?, ?, ?, ?)",
                        {I(seq), seat, result.key ? QVariant(Q(*result.key)) : QVariant(QMetaType(QMetaType::QString)),
                         I(result.coinChange), I(result.pointsChange), static_cast<int>(result.outcome)});
            }
            return s;
        });
        return r;
    }

    Result<std::vector<Standing>> Standings(int n) override
    {
        Result<std::vector<Standing>> r;
        if (n < 0 || n > 100000) {
            r.status = Bad("standings are 0 to 100000 long");
            return r;
        }
        r.status = Run("read the standings",
                       "SELECT account_key, nickname, points, coins FROM accounts ORDER BY points DESC, account_key LIMIT ?",
                       {n}, [&](QSqlQuery& q) {
                           r.value.push_back({S(q.value(0)), S(q.value(1)), q.value(2).toLongLong(),
                                              q.value(3).toLongLong()});
                       });
        return r;
    }

    Result<std::vector<Round>> LastRounds(const std::string& key, int n) override
    {
        Result<std::vector<Round>> r;
        if (const std::string why = Checks::Key(key); !why.empty()) {
            r.status = Bad(why);
            return r;
        }
        if (n < 0 || n > 10000) {
            r.status = Bad("at most 10000 rounds at a time");
            return r;
        }
        int64_t last = -1;
        r.status = Run("read the last rounds",
                       "SELECT r.seq, r.round_id, r.table_name, r.played_at, r.levels_gained, r.bombs, r.multiplier,"
                       " s.seat, s.account_key, s.coin_change, s.points_change, s.outcome"
                       " FROM rounds r JOIN round_seats s ON s.round_seq = r.seq"
                       " WHERE r.seq IN (SELECT round_seq FROM round_seats WHERE account_key = ?"
                       "                 ORDER BY round_seq DESC LIMIT ?)"
                       " ORDER BY r.seq DESC, s.seat",
                       {Q(key), n}, [&](QSqlQuery& q) {
                           const int64_t seq = q.value(0).toLongLong();
                           if (seq != last) {
                               last = seq;
                               Round round;
                               round.id = S(q.value(1));
                               round.table = S(q.value(2));
                               round.at = q.value(3).toLongLong();
                               round.levelsGained = q.value(4).toInt();
                               round.bombs = q.value(5).toInt();
                               round.multiplier = q.value(6).toInt();
                               r.value.push_back(round);
                           }
                           const int seat = q.value(7).toInt();
                           if (seat < 0 || seat > 3)
                               return;
                           SeatResult& result = r.value.back().seats[static_cast<size_t>(seat)];
                           if (!q.value(8).isNull())
                               result.key = S(q.value(8));
                           result.coinChange = q.value(9).toLongLong();
                           result.pointsChange = q.value(10).toLongLong();
                           result.outcome = static_cast<Outcome>(std::clamp(q.value(11).toInt(), 0, 2));
                       });
        return r;
    }

    Result<bool> TakeSeat(const std::string& key, const std::string& process, int64_t now, int64_t expiresAt) override
    {
        Result<bool> r;
        if (r.status = CheckLease(key, process, now, expiresAt); !r.ok())
            return r;
        // One statement, so two processes taking the same seat at once cannot both win: the
        // row is either new, ours, or expired.
        int64_t rows = 0;
        r.status = Run("take a seat",
                       "INSERT INTO seat_leases (account_key, process, expires_at) VALUES (?, ?, ?)"
                       " ON CONFLICT (account_key) DO UPDATE SET process = excluded.process, expires_at = excluded.expires_at"
                       " WHERE seat_leases.process = excluded.process OR seat_leases.expires_at <= ?",
                       {Q(key), Q(process), I(expiresAt), I(now)}, nullptr, &rows);
        r.value = r.ok() && rows > 0;
        return r;
    }

    Result<bool> RenewSeat(const std::string& key, const std::string& process, int64_t now, int64_t expiresAt) override
    {
        Result<bool> r;
        if (r.status = CheckLease(key, process, now, expiresAt); !r.ok())
            return r;
        int64_t rows = 0;
        r.status = Run("renew a seat",
                       "UPDATE seat_leases SET expires_at = ? WHERE account_key = ? AND process = ? AND expires_at > ?",
                       {I(expiresAt), Q(key), Q(process), I(now)}, nullptr, &rows);
        r.value = r.ok() && rows > 0;
        return r;
    }

    Status ReleaseSeat(const std::string& key, const std::string& process) override
    {
        for (const std::string& why : {Checks::Key(key), Checks::Name("the process", process)})
            if (!why.empty())
                return Bad(why);
        return Run("release a seat", "DELETE FROM seat_leases WHERE account_key = ? AND process = ?", {Q(key), Q(process)});
    }

private:
    static constexpr const char* AccountColumns =
        "SELECT account_key, nickname, sex, face, area, title, coins, points, wins, losses, draws, logins,"
        " disconnects, runaways, timeouts, created_at, last_seen";

    static Account ReadAccount(QSqlQuery& q)
    {
        Account a;
        a.key = S(q.value(0));
        a.nickname = S(q.value(1));
        a.sex = q.value(2).toInt() == 0 ? Sex::Woman : Sex::Man;
        a.face = S(q.value(3));
        a.area = S(q.value(4));
        a.title = S(q.value(5));
        int64_t* numbers[] = {&a.coins,    &a.points,      &a.wins,     &a.losses,   &a.draws,   &a.logins,
                              &a.disconnects, &a.runaways, &a.timeouts, &a.created, &a.lastSeen};
        for (int i = 0; i < 11; ++i)
            *numbers[i] = q.value(6 + i).toLongLong();
        return a;
    }

    bool Pg() const { return m_dialect == Dialect::PostgreSQL; }
    QString Max() const { return Pg() ? "GREATEST" : "max"; }

    static Status NoAccount(const std::string& key) { return {Fault::NotFound, "no account with the key " + key}; }

    Status CheckLease(const std::string& key, const std::string& process, int64_t now, int64_t expiresAt)
    {
        for (const std::string& why : {Checks::Key(key), Checks::Name("the process", process)})
            if (!why.empty())
                return Bad(why);
        if (expiresAt <= now)
            return Bad("a lease expires after it is taken");
        return {};
    }

    Status CheckRound(const Round& round)
    {
        for (const std::string& why : {Checks::Name("the round id", round.id), Checks::TableName(round.table)})
            if (!why.empty())
                return Bad(why);
        if (round.levelsGained < 0 || round.levelsGained > 1000 || round.bombs < 0 || round.bombs > 1000 ||
            round.multiplier < 0 || round.multiplier > 1000000)
            return Bad("levels, bombs or multiplier out of range");
        std::set<std::string> keys;
        for (const SeatResult& seat : round.seats) {
            for (const std::string& why : {Checks::Amount("a coin change", seat.coinChange, true),
                                           Checks::Amount("a points change", seat.pointsChange, true)})
                if (!why.empty())
                    return Bad(why);
            if (seat.outcome != Outcome::Win && seat.outcome != Outcome::Loss && seat.outcome != Outcome::Draw)
                return Bad("an outcome is a win, a loss or a draw");
            if (!seat.key)
                continue;
            if (const std::string why = Checks::Key(*seat.key); !why.empty())
                return Bad(why);
            if (!keys.insert(*seat.key).second)
                return Bad("the key " + *seat.key + " sits in two seats of one round");
        }
        return {};
    }

    Status LockAccount(const std::string& key, int64_t& coins, int64_t& points)
    {
        bool found = false;
        Status s = Run("read an account's coins",
                       QString("SELECT coins, points FROM accounts WHERE account_key = ?") + (Pg() ? " FOR UPDATE" : ""),
                       {Q(key)}, [&](QSqlQuery& q) {
                           found = true;
                           coins = q.value(0).toLongLong();
                           points = q.value(1).toLongLong();
                       });
        if (s.ok() && !found)
            return NoAccount(key);
        return s;
    }

    Status SetText(const std::string& key, const char* column, const std::string& value, const std::string& why)
    {
        if (!why.empty())
            return Bad(why);
        return UpdateOne(key, std::string("set the ") + column,
                         QString("UPDATE accounts SET %1 = ? WHERE account_key = ?").arg(column), {Q(value), Q(key)});
    }

    Status UpdateOne(const std::string& key, const std::string& what, const QString& sql, const QVariantList& values)
    {
        if (const std::string why = Checks::Key(key); !why.empty())
            return Bad(why);
        int64_t rows = 0;
        Status s = Run(what, sql, values, nullptr, &rows);
        if (s.ok() && rows == 0)
            return NoAccount(key);
        return s;
    }

    // One statement: prepared once per connection and kept, bound, run, its rows handed to
    // `row` one by one and then let go, so that nothing holds the database between calls.
    template <class Row = std::nullptr_t>
    Status Run(const std::string& what, const QString& sql, const QVariantList& values, Row row = nullptr,
               int64_t* rowsAffected = nullptr)
    {
        if (Status s = EnsureOpen(); !s.ok())
            return s;
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            if (!q.prepare(sql))
                return Fail(what, q.lastError());
            it = m_statements.emplace(sql, std::move(q)).first;
        }
        QSqlQuery& q = it->second;
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec()) {
            const QSqlError error = q.lastError();
            q.finish();
            return Fail(what, error);
        }
        if constexpr (!std::is_same_v<Row, std::nullptr_t>) {
            while (q.next())
                row(q);
            if (q.lastError().isValid()) {
                const QSqlError error = q.lastError();
                q.finish();
                return Fail(what, error);
            }
        }
        if (rowsAffected)
            *rowsAffected = q.numRowsAffected();
        q.finish();
        return {};
    }

    Status Plain(const std::string& what, const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            return Fail(what, q.lastError());
        return {};
    }

    // The body in one write transaction. SQLite takes its write lock at the start (BEGIN
    // IMMEDIATE), so two writers queue instead of failing halfway; PostgreSQL repeats the body
    // a few times when it had to break a deadlock or a serialization conflict.
    template <class Body>
    Status Write(const std::string& what, Body body)
    {
        Status s;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (s = EnsureOpen(); !s.ok())
                return s;
            m_retry = false;
            s = Plain(what, Pg() ? "BEGIN" : "BEGIN IMMEDIATE");
            if (!s.ok())
                return s;
            s = body();
            if (s.ok())
                s = Plain(what, "COMMIT");
            if (s.ok())
                return s;
            if (m_open)
                Plain("roll back", "ROLLBACK");
            if (!m_retry)
                return s;
        }
        return s;
    }

    Status Fail(const std::string& what, const QSqlError& error)
    {
        const std::string code = error.nativeErrorCode().toStdString();
        const std::string text = "cannot " + what + ": " + error.text().toStdString();
        if (Pg()) {
            // No SQLSTATE means no answer from the server at all: the link is gone.
            if (code.empty() || code.compare(0, 2, "08") == 0 || code.compare(0, 3, "57P") == 0 ||
                error.type() == QSqlError::ConnectionError) {
                Drop();
                return {Fault::Unavailable, text};
            }
            if (code == "40001" || code == "40P01") {
                m_retry = true;
                return {Fault::Unavailable, text};
            }
            if (code == "57014" || code == "55P03")
                return {Fault::Unavailable, text};
            if (code == "23505")
                return {Fault::Exists, text};
            return {Fault::Failed, text};
        }
        // SQLite's primary result codes: 5 busy, 6 locked, 11 corrupt, 26 not a database,
        // 19 a constraint.
        const int primary = std::atoi(code.c_str()) & 0xFF;
        if (primary == 5 || primary == 6)
            return {Fault::Unavailable, text};
        if (primary == 11 || primary == 26)
            return {Fault::Failed, text + " (the store's file is damaged)"};
        if (primary == 19 && text.find("UNIQUE") != std::string::npos)
            return {Fault::Exists, text};
        return {Fault::Failed, text};
    }

    void Drop()
    {
        m_statements.clear();
        if (m_db.isValid())
            m_db.close();
        m_open = false;
    }

    Status Prepare()
    {
        if (Pg()) {
            for (const QString& sql : {QStringLiteral("SET statement_timeout = %1").arg(m_options.statementTimeoutMs),
                                       QStringLiteral("SET client_min_messages = warning")})
                if (Status s = Plain("set up the connection", sql); !s.ok())
                    return s;
            return {};
        }
        // WAL lets readers go on while a round is written.
        QSqlQuery q(m_db);
        if (!q.exec("PRAGMA journal_mode=WAL"))
            return Fail("turn on the write-ahead log", q.lastError());
        if (!q.next() || q.value(0).toString().toLower() != "wal")
            return {Fault::Failed, "the SQLite store " + m_location.path + " cannot use a write-ahead log"};
        q.finish();
        for (const QString& sql : {QStringLiteral("PRAGMA busy_timeout = %1").arg(m_options.busyTimeoutMs),
                                   QStringLiteral("PRAGMA synchronous = %1")
                                       .arg(m_options.sqliteSyncEveryCommit ? "FULL" : "NORMAL"), QStringLiteral("PRAGMA foreign_keys = ON")})
            if (Status s = Plain("set up the connection", sql); !s.ok())
                return s;
        return {};
    }

    Status ReadVersion(int& version)
    {
        version = 0;
        return Run("read the schema version", "SELECT COALESCE(MAX(version), 0) FROM schema_version", {},
                   [&](QSqlQuery& q) { version = q.value(0).toInt(); });
    }

    Status Migrate()
    {
        const int target = m_options.migrateTo > 0 ? m_options.migrateTo : Schema::LatestVersion();
        for (const Schema::Migration& migration : Schema::Migrations(m_dialect)) {
            bool newer = false;
            int found = 0;
            Status s = Write("upgrade the schema", [&]() -> Status {
                // Two servers starting at once: one migrates, the other waits here and then finds
                // the work done.
                if (Pg()) {
                    if (Status l = Plain("lock the schema", "SELECT pg_advisory_xact_lock(7163840021)"); !l.ok())
                        return l;
                }
                if (Status c = Plain("keep the schema version",
                                     "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
                    !c.ok())
                    return c;
                if (Status v = ReadVersion(found); !v.ok())
                    return v;
                if (found > Schema::LatestVersion()) {
                    newer = true;
                    return {Fault::Failed, "the store's schema (version " + std::to_string(found) +
                                               ") is newer than this program's (" +
                                               std::to_string(Schema::LatestVersion()) + ")"};
                }
                if (found >= migration.version || migration.version > target)
                    return {};
                for (const std::string& sql : migration.statements)
                    if (Status m = Plain("upgrade the schema to version " + std::to_string(migration.version), Q(sql));
                        !m.ok())
                        return m;
                return Run("upgrade the schema", "INSERT INTO schema_version (version) VALUES (?)", {migration.version});
            });
            if (!s.ok())
                return s;
            (void)newer;
        }
        return {};
    }

    static inline std::atomic<int> s_connections{0};

    Location m_location;
    OpenOptions m_options;
    Dialect m_dialect;
    QString m_name;
    QSqlDatabase m_db;
    bool m_added = false;
    bool m_open = false;
    bool m_opening = false;
    bool m_retry = false;
    std::map<QString, QSqlQuery> m_statements;
};

}  // namespace

Result<std::unique_ptr<PlayerStore>> OpenPlayerStore(const std::string& text, const OpenOptions& options)
{
    Result<std::unique_ptr<PlayerStore>> r;
    Location location;
    std::string error;
    if (!ParseLocation(text, location, error)) {
        r.status = {Fault::Invalid, error};
        return r;
    }
    auto store = std::make_unique<SqlStore>(location, options);
    r.status = store->EnsureOpen();
    // An unreachable server is a passing state: the store connects again when asked.
    if (r.ok() || r.status.fault == Fault::Unavailable)
        r.value = std::move(store);
    return r;
}

}  // namespace Store
