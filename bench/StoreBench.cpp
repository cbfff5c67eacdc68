// Writing a round's results to the player store: the four seats' accounts and the round, one
// transaction, committed to disk. Latency per round, p50 and p99, on SQLite (a file in a
// temporary folder) and on a local PostgreSQL server this program starts (fsync on), both as
// the server runs them: one connection, rounds one after another.
//   cmake --build build --target quellor-bench-store && build/bin/quellor-bench-store
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include "PgServer.h"
#include "auth/PasswordHash.h"
#include "store/PlayerStore.h"

namespace {

using namespace Store;

// Opens the store at the given location and, on failure, marks the benchmark skipped and returns
// null, so each caller checks the pointer before writing. On success it creates eight accounts,
// "player0" to "player7", which are the keys WriteRounds gives its seats.
std::unique_ptr<PlayerStore> Prepare(const std::string& location, benchmark::State& state,
                                     const OpenOptions& options = {})
{
    Result<std::unique_ptr<PlayerStore>> opened = OpenPlayerStore(location, options);
    if (!opened.ok()) {
        state.SkipWithError(opened.status.message.c_str());
        return nullptr;
    }
    // One cheap hash is made once and shared by all eight accounts.
    const std::string hash = PasswordHash::Make("secret", PasswordHash::CheapCost()).value();
    for (int i = 0; i < 8; ++i) {
        NewAccount n;
        n.key = "player" + std::to_string(i);
        n.passwordHash = hash;
        n.coins = 1000000;
        opened.value->CreateAccount(n);
    }
    return std::move(opened.value);
}

// Each iteration builds one distinct round, with id "bench-" plus the iteration count, times only
// the RecordRound call, and keeps every sample so the percentiles can be read from the sorted list
// afterwards.
void WriteRounds(benchmark::State& state, PlayerStore& store)
{
    std::vector<double> ms;
    // With Iterations(2000) this reserves room for every sample, so the vector does not grow
    // inside the loop.
    ms.reserve(static_cast<size_t>(state.max_iterations));
    int64_t n = 0;
    for (auto _ : state) {
        Round r;
        r.id = "bench-" + std::to_string(n);
        r.table = "t1";
        r.at = n;
        r.levelsGained = 1;
        r.multiplier = 2;
        for (int seat = 0; seat < 4; ++seat) {
            // Seat keys are (n + 2·seat) mod 8, four different accounts per round: for n = 3 they
            // are player3, player5, player7, player1. Even seats win (+100 coins, +2 points) and
            // odd seats lose (−100, −1).
            r.seats[static_cast<size_t>(seat)].key = "player" + std::to_string((n + seat * 2) % 8);
            r.seats[static_cast<size_t>(seat)].coinChange = seat % 2 ? -100 : 100;
            r.seats[static_cast<size_t>(seat)].pointsChange = seat % 2 ? -1 : 2;
            r.seats[static_cast<size_t>(seat)].outcome = seat % 2 ? Outcome::Loss : Outcome::Win;
        }
        const auto start = std::chrono::steady_clock::now();
        const Result<Round> written = store.RecordRound(r);
        // The sample is stored before the result is checked, so a failed write's time is counted
        // too.
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!written.ok()) {
            state.SkipWithError(written.status.message.c_str());
            break;
        }
        ++n;
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    // Nearest-rank index floor(q·size), clamped to the last sample: with 2000 samples p50 is
    // ms[1000] and p99 is ms[1980]; with one sample both are ms[0].
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
}

void BM_RoundSqlite(benchmark::State& state)
{
    // The store is declared after the folder, so it is destroyed first and the database file is
    // closed before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<PlayerStore> store = Prepare((dir.path() + "/players.db").toStdString(), state);
    if (store)
        WriteRounds(state, *store);
}
BENCHMARK(BM_RoundSqlite)->Iterations(2000)->Unit(benchmark::kMillisecond);

// The same with synchronous=NORMAL: no disk flush per commit.
void BM_RoundSqliteNoFlush(benchmark::State& state)
{
    QTemporaryDir dir;
    OpenOptions options;
    options.sqliteSyncEveryCommit = false;
    std::unique_ptr<PlayerStore> store = Prepare((dir.path() + "/players.db").toStdString(), state, options);
    if (store)
        WriteRounds(state, *store);
}
BENCHMARK(BM_RoundSqliteNoFlush)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_RoundPostgres(benchmark::State& state)
{
    // A durable server syncs to disk on commit; Start or CreateDatabase fills error with the
    // reason the run is skipped.
    StoreTest::PgServer server({.durable = true});
    std::string error;
    if (!server.Start(error) || !server.CreateDatabase("bench", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<PlayerStore> store = Prepare(server.Url("bench"), state);
    if (store)
        WriteRounds(state, *store);
}
BENCHMARK(BM_RoundPostgres)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace

// A custom main keeps a Qt application object alive for the whole run, which BENCHMARK_MAIN would
// not create.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
