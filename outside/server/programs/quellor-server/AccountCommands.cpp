#include "AccountCommands.h"

#include <QDateTime>

#include <cstdio>
#include <istream>
#include <set>

#include "store/PlayerStore.h"

namespace AccountCommands {

namespace {

int Fail(const std::string& what)
{
    std::fprintf(stderr, "quellor-server: %s\n", what.c_str());
    return 1;
}

int Bad(const std::string& what)
{
    std::fprintf(stderr, "quellor-server: %s\n", what.c_str());
    return 2;
}

int Report(const Store::Status& status, const std::string& done)
{
    if (!status.ok())
        return status.fault == Store::Fault::Invalid ? Bad(status.message)
               : status.fault == Store::Fault::NotFound
                   ? Fail("no such account")
                   : Fail(std::string(Store::FaultName(status.fault)) + ": " + status.message);
    std::printf("%s\n", done.c_str());
    return 0;
}

// The first line of standard input; nothing when there is none or it is empty.
std::optional<std::string> ReadPassword(std::istream& input)
{
    std::string password;
    if (!std::getline(input, password) && password.empty())
        return std::nullopt;
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty())
        return std::nullopt;
    return password;
}

const char* OutcomeName(Store::Outcome outcome)
{
    return outcome == Store::Outcome::Win ? "win" : outcome == Store::Outcome::Loss ? "loss" : "draw";
}

// Every key of the store; nothing when it cannot be read.
std::optional<std::set<std::string>> Keys(Store::PlayerStore& store)
{
    std::set<std::string> keys;
    constexpr int Page = 1000;
    for (int offset = 0;; offset += Page) {
        const auto page = store.List(offset, Page);
        if (!page.ok())
            return std::nullopt;
        for (const Store::Account& a : page.value)
            keys.insert(a.key);
        if (static_cast<int>(page.value.size()) < Page)
            return keys;
    }
}

}  // namespace

Store::Result<Store::ImportReport> Import(Store::PlayerStore& store, const std::string& path, int64_t coins,
                                          int64_t now)
{
    // The file carries keys and hashes only: the accounts it adds get their coins here.
    const auto before = Keys(store);
    Store::Result<Store::ImportReport> report = store.ImportAccountsFile(path, now);
    if (!report.ok() || !before || report.value.added == 0)
        return report;
    const auto after = Keys(store);
    if (!after)
        return report;
    for (const std::string& key : *after)
        if (!before->count(key))
            if (Store::Status s = store.SetCoins(key, coins); !s.ok())
                return {s, report.value};
    return report;
}

int Run(const Command& c, const std::string& location, std::istream& input)
{
    using Kind = Command::Kind;
    auto opened = Store::OpenPlayerStore(location);
    if (!opened.ok())
        return Fail("cannot open the player store at " + location + ": " + opened.status.message);
    Store::PlayerStore& store = *opened.value;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();

    switch (c.kind) {
    case Kind::Add:
    case Kind::ResetPassword: {
        const auto password = ReadPassword(input);
        if (!password)
            return Bad("no password on the first line of standard input");
        const auto hash = PasswordHash::Make(*password, c.cost);
        if (!hash)
            return Fail("the password could not be hashed");
        if (c.kind == Kind::ResetPassword)
            return Report(store.ResetPassword(c.key, *hash), "password of " + c.key + " reset");
        Store::NewAccount account;
        account.key = c.key;
        account.passwordHash = *hash;
        account.coins = c.coins;
        account.created = now;
        const Store::Status status = store.CreateAccount(account);
        if (status.fault == Store::Fault::Exists)
            return Fail("account " + c.key + " exists already; --reset-password changes its password");
        return Report(status, "account " + c.key + " added to the " + store.Kind() + " store with "
                                  + std::to_string(c.coins) + " coins");
    }
    case Kind::Remove:
        return Report(store.Remove(c.key), "account " + c.key + " removed");
    case Kind::SetNickname:
        return Report(store.SetNickname(c.key, c.value), "nickname of " + c.key + " set");
    case Kind::SetSex:
        if (c.value != "m" && c.value != "w")
            return Bad("--set-sex takes m or w");
        return Report(store.SetSex(c.key, c.value == "m" ? Store::Sex::Man : Store::Sex::Woman),
                      "sex of " + c.key + " set");
    case Kind::SetFace:
        return Report(store.SetFace(c.key, c.value), "face of " + c.key + " set");
    case Kind::SetCoins: {
        bool ok = false;
        const long long coins = QString::fromStdString(c.value).toLongLong(&ok);
        if (!ok)
            return Bad("--set-coins takes a number");
        return Report(store.SetCoins(c.key, coins), "coins of " + c.key + " set to " + std::to_string(coins));
    }
    case Kind::List: {
        constexpr int Page = 500;
        for (int offset = 0;; offset += Page) {
            const auto page = store.List(offset, Page);
            if (!page.ok())
                return Report(page.status, "");
            for (const Store::Account& a : page.value)
                std::printf("%s\t%s\t%s\t%s\tcoins %lld\tpoints %lld\twins %lld\tlosses %lld\tlogins %lld\n",
                            a.key.c_str(), a.nickname.c_str(), a.sex == Store::Sex::Man ? "m" : "w", a.face.c_str(),
                            static_cast<long long>(a.coins), static_cast<long long>(a.points),
                            static_cast<long long>(a.wins), static_cast<long long>(a.losses),
                            static_cast<long long>(a.logins));
            if (static_cast<int>(page.value.size()) < Page)
                return 0;
        }
    }
    case Kind::Import: {
        const auto report = Import(store, c.value, c.coins, now);
        if (!report.ok())
            return Report(report.status, "");
        std::printf("%d accounts added, %d kept as they were\n", report.value.added, report.value.kept);
        return 0;
    }
    case Kind::Standings: {
        const auto top = store.Standings(c.count);
        if (!top.ok())
            return Report(top.status, "");
        int rank = 0;
        for (const Store::Standing& s : top.value)
            std::printf("%d\t%s\t%s\tpoints %lld\tcoins %lld\n", ++rank, s.key.c_str(), s.nickname.c_str(),
                        static_cast<long long>(s.points), static_cast<long long>(s.coins));
        if (c.player.empty())
            return 0;
        const auto rounds = store.LastRounds(c.player, c.count);
        if (!rounds.ok())
            return Report(rounds.status, "");
        std::printf("last rounds of %s:\n", c.player.c_str());
        for (const Store::Round& r : rounds.value)
            for (const Store::SeatResult& seat : r.seats)
                if (seat.key == c.player)
                    std::printf("%s\t%s\t%s\tcoins %+lld\tpoints %+lld\tlevels %d\tbombs %d\tx%d\n",
                                QDateTime::fromMSecsSinceEpoch(r.at).toString(Qt::ISODate).toStdString().c_str(),
                                r.id.c_str(), OutcomeName(seat.outcome), static_cast<long long>(seat.coinChange),
                                static_cast<long long>(seat.pointsChange), r.levelsGained, r.bombs, r.multiplier);
        return 0;
    }
    }
    return Bad("unknown account command");
}

}  // namespace AccountCommands
