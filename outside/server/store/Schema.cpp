#include "store/Schema.h"

namespace Store::Schema {

namespace {

// Both dialects read the same text; the few words that differ are filled in here.
std::string In(Dialect dialect, std::string sql)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    const std::pair<std::string, std::string> words[] = {
        {"$SERIAL", pg ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"},
    };
    for (const auto& [from, to] : words)
        for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size()))
            sql.replace(at, from.size(), to);
    return sql;
}

}  // namespace

std::vector<Migration> Migrations(Dialect d)
{
    return {
        {1,
         {
             In(d, "CREATE TABLE accounts ("
                   " account_key TEXT PRIMARY KEY,"
                   " password_hash TEXT NOT NULL,"
                   " nickname TEXT NOT NULL,"
                   " sex INTEGER NOT NULL DEFAULT 1 CHECK (sex IN (0, 1)),"
                   " face TEXT NOT NULL DEFAULT 'm1',"
                   " area TEXT NOT NULL DEFAULT '',"
                   " title TEXT NOT NULL DEFAULT '',"
                   " coins BIGINT NOT NULL DEFAULT 0 CHECK (coins >= 0),"
                   " points BIGINT NOT NULL DEFAULT 0 CHECK (points >= 0),"
                   " wins BIGINT NOT NULL DEFAULT 0,"
                   " losses BIGINT NOT NULL DEFAULT 0,"
                   " draws BIGINT NOT NULL DEFAULT 0,"
                   " logins BIGINT NOT NULL DEFAULT 0,"
                   " disconnects BIGINT NOT NULL DEFAULT 0,"
                   " runaways BIGINT NOT NULL DEFAULT 0,"
                   " timeouts BIGINT NOT NULL DEFAULT 0,"
                   " created_at BIGINT NOT NULL,"
                   " last_seen BIGINT NOT NULL)"),
             // A round's seats outlive the accounts that played them: the history of the others
             // stays whole when one account is removed.
             In(d, "CREATE TABLE rounds ("
                   " seq $SERIAL,"
                   " round_id TEXT NOT NULL UNIQUE,"
                   " table_name TEXT NOT NULL,"
                   " played_at BIGINT NOT NULL,"
                   " levels_gained INTEGER NOT NULL,"
                   " bombs INTEGER NOT NULL,"
                   " multiplier INTEGER NOT NULL)"),
             In(d, "CREATE TABLE round_seats ("
                   " round_seq BIGINT NOT NULL REFERENCES rounds (seq) ON DELETE CASCADE,"
                   " seat INTEGER NOT NULL CHECK (seat BETWEEN 0 AND 3),"
                   " account_key TEXT,"
                   " coin_change BIGINT NOT NULL,"
                   " points_change BIGINT NOT NULL,"
                   " outcome INTEGER NOT NULL CHECK (outcome IN (0, 1, 2)),"
                   " PRIMARY KEY (round_seq, seat))"),
             In(d, "CREATE INDEX round_seats_by_account ON round_seats (account_key, round_seq)"),
         }},
        {2,
         {
             In(d, "CREATE TABLE seat_leases ("
                   " account_key TEXT PRIMARY KEY,"
                   " process TEXT NOT NULL,"
                   " expires_at BIGINT NOT NULL)"),
             In(d, "CREATE INDEX accounts_by_points ON accounts (points DESC, account_key)"),
         }},
    };
}

int LatestVersion()
{
    return 2;
}

}  // namespace Store::Schema
