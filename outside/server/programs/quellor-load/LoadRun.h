#pragma once
// One run of the load tool on the event loop: it starts the server (or joins one), seats the
// tables of scripted players, plays the rounds asked at the pace asked, sets the attackers on
// the server beside them, and prints what it measured. Or, instead of tables, it times entries
// with an unknown key against entries with a known key and a wrong password.
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programs/quellor-load/ProcStats.h"

namespace Load {

struct Options {
    QString serverPath;          // the server to start
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;                // above 0: join the server there instead of starting one
    int tables = 1;              // tables of four scripted players
    int rounds = 1;
    int paceMs = 1000;           // a scripted player waits this long before it plays
    int botTables = 0;           // tables of four computer players beside them
    int botLevel = 2;
    int botThreads = 0;
    int turnSeconds = 15;
    long long outputLimit = 0;   // 0: the server's own
    long long entryLimitMs = 0;  // 0: the server's own
    bool accounts = false;       // enter with passwords the server checks
    // Attackers.
    long long burstBytes = 0;
    int idleLinks = 0;
    bool guesser = false;
    int guesses = 20;
    bool noReader = false;
    int chatMs = 1000;           // the no-reader and its table chat a line this often
    // Entry timing instead of tables: this many entries of each kind.
    int entryTiming = 0;
    int limitSeconds = 900;
    int attackWaitSeconds = 60;  // after the tables are done, how long the attackers may take
    QStringList serverArgs;      // passed on as they are
    QString serverLog;           // the server's output is kept here too
};

class Client;
class EpollLinks;
class NoReader;
class Guesser;
class IdleLinks;

class LoadRun : public QObject {
public:
    explicit LoadRun(Options options);
    ~LoadRun() override;
    // Starts; the run ends the event loop with its exit code (0: every round complete).
    void Start();

    int64_t NowNs() const { return m_clock.nsecsElapsed(); }
    const Options& options() const { return m_options; }
    void Log(const std::string& line) const;
    // What the players of the measured tables tell: an entry answered, a table full (the
    // player knows all four), the rounds asked played.
    void Entered(bool accepted);
    void TableFilled();
    void RoundsDone();
    void Fail(const std::string& why);

private:
    bool WriteAccounts(std::string& error);
    void StartServer();
    void ServerOutput();
    void ServerLine(const std::string& line);
    void Connected();
    void ConnectMore();
    void StartAttackers();
    void Sample();
    bool AttackersSettled() const;
    void Finish();
    void Report();
    void StopServer();
    void Exit(int code);
    void RunEntryTiming();
    void TimeNextEntry();

    Options m_options;
    QElapsedTimer m_clock;
    QTemporaryDir m_dir;
    QString m_accountsPath;
    QProcess m_server;
    QByteArray m_serverPartial;
    QFile m_serverLog;
    qint64 m_serverPid = 0;
    int m_port = 0;
    bool m_finishing = false;
    int m_exitCode = 1;

    std::unique_ptr<EpollLinks> m_links;                // the players' links
    std::vector<std::unique_ptr<Client>> m_clients;     // the measured tables
    std::vector<int64_t> m_latencies;                   // their turn latency, as they saw it
    std::vector<std::unique_ptr<Client>> m_companions;  // the attackers' tablemates
    size_t m_nextToConnect = 0;
    int m_inFlight = 0;  // connecting or waiting for the answer to the entry
    size_t m_entered = 0, m_full = 0, m_done = 0;
    bool m_attackersStarted = false;
    std::unique_ptr<Client> m_burst;
    std::unique_ptr<NoReader> m_noReader;
    std::unique_ptr<Guesser> m_guesser;
    std::unique_ptr<IdleLinks> m_idle;

    // The server seen through /proc and its log.
    ProcessSample m_before;   // once it listens
    ProcessSample m_atPlay;   // when the tables start to play
    ProcessSample m_last;
    long long m_rssMaxKb = 0;
    int64_t m_playFromNs = 0;
    int64_t m_playToNs = 0;
    int64_t m_tablesDoneNs = 0;
    ProcessSample m_cpuAtDone;  // CPU is counted over the tables' play
    ProcessSample m_selfAtPlay, m_selfAtDone;
    std::string m_loadAverage;
    QTimer m_sampler;
    QTimer m_limit;
    std::string m_serverLatency;
    int m_chatDropped = 0;        // chat lines the server dropped for their rate
    int m_refusedAtOnce = 0;      // entries refused without a check after too many guesses
    int m_closedLate = 0;         // links closed for want of an entry request
    int m_closedOverBound = 0;    // links closed for unsent output
    int m_roundsOnServer = 0;     // "won by" lines, every table

    // Entry timing.
    struct Timed {
        bool unknownKey = false;
        int64_t ns = 0;
    };
    std::vector<Timed> m_timed;
    int m_timingNext = 0;
};

}  // namespace Load
