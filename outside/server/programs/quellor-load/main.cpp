// quellor-load: scripted players at many tables of a quellor-server over TCP, at a chosen pace,
// with attackers beside them if asked; it reports the rounds played, the turn latency seen by
// the players and by the server, and the server's memory and CPU. It starts the server itself
// (the quellor-server beside it unless told), or joins one with --connect.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "net/CommandLine.h"
#include "programs/quellor-load/LoadRun.h"
#include "programs/quellor-load/ProcStats.h"

int main(int argc, char** argv)
{
    // The application object must exist before parser.process, which reads its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellor-load"));
    // A link the server cut must not end the tool on its next write.
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tables of four scripted players against a quellor-server, with attackers if asked."));
    parser.addHelpOption();
    // Each ValueOption call below passes a name, a help text, a value name and a default.
    const auto option = &CommandLine::ValueOption;
    // An empty default stands for the quellor-server in this program's own directory, filled in
    // further down.
    const QCommandLineOption server = option("server", "The server program to start.", "path", "");
    // Port 0, the default, means a server is started; any other port joins one already listening.
    const QCommandLineOption join =
        option("connect", "Join the server listening on this port of --host instead of starting one.", "port", "0");
    const QCommandLineOption host = option("host", "The server's address.", "address", "127.0.0.1");
    const QCommandLineOption tables = option("tables", "Tables of four scripted players, 1 to 2000.", "n", "1");
    const QCommandLineOption rounds = option("rounds", "Rounds each table plays, 1 to 1000.", "n", "1");
    const QCommandLineOption pace = option("pace-ms", "How long a player waits before it plays.", "ms", "1000");
    const QCommandLineOption botTables =
        option("bot-tables", "Tables of four computer players in the server beside them.", "n", "0");
    const QCommandLineOption botLevel = option("bot-level", "Their level, 1 or 2.", "n", "2");
    const QCommandLineOption botThreads = option("bot-threads", "Threads they think on; 0: one a core.", "n", "0");
    const QCommandLineOption turnSeconds = option("turn-seconds", "The server's turn time.", "s", "15");
    const QCommandLineOption outputLimit =
        option("output-limit", "The server's bound on one link's unsent output; 0: its own.", "bytes", "0");
    const QCommandLineOption entryLimit =
        option("entry-limit-ms", "The server's time to enter; 0: its own.", "ms", "0");
    // A flag without a value; only whether it is set is read.
    const QCommandLineOption accounts(QStringLiteral("accounts"),
                                      QStringLiteral("Give the server an accounts file; the players enter with "
                                                     "their passwords."));
    const QCommandLineOption burst =
        option("burst", "Attacker: an entered link sends this many bytes of chat at once (e.g. 6MiB); 0 none.",
               "bytes", "0");
    const QCommandLineOption idleLinks =
        option("idle-links", "Attacker: links that connect and never send a byte.", "n", "0");
    const QCommandLineOption guesser(QStringLiteral("guesser"),
                                     QStringLiteral("Attacker: one address guesses a password, one entry after another."));
    const QCommandLineOption guesses = option("guesses", "How many guesses the guesser makes.", "n", "20");
    const QCommandLineOption noReader(QStringLiteral("no-reader"),
                                      QStringLiteral("Attacker: a link that enters and never reads."));
    const QCommandLineOption chatMs =
        option("chat-ms", "The no-reader and its tablemates chat a line this often.", "ms", "1000");
    const QCommandLineOption entryTiming = option(
        "entry-timing", "Instead of tables: time this many entries with an unknown key and as many with a wrong "
        "password.", "n", "0");
    const QCommandLineOption limit = option("limit-seconds", "Stop after this long whatever happened.", "s", "900");
    const QCommandLineOption attackWait =
        option("attack-wait-s", "Once the tables are done, wait this long at most for the attackers' ends.", "s", "60");
    const QCommandLineOption serverLog = option("server-log", "Keep the server's output in this file.", "file", "");
    // Built with a value name but no default, so every repetition is collected by parser.values.
    const QCommandLineOption serverArg(QStringLiteral("server-arg"),
                                       QStringLiteral("One more argument for the server (repeat it)."),
                                       QStringLiteral("arg"));
    parser.addOptions({server, join, host, tables, rounds, pace, botTables, botLevel, botThreads, turnSeconds,
                       outputLimit, entryLimit, accounts, burst, idleLinks, guesser, guesses, noReader, chatMs,
                       entryTiming, limit, attackWait, serverLog, serverArg});
    // process ends the program itself for --help or an unknown option.
    parser.process(app);
    // Positional arguments are refused; exit code 2 marks every usage error in this function.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "quellor-load: unexpected argument %s\n", qPrintable(parser.positionalArguments().first()));
        return 2;
    }

    Load::Options o;
    // v[i] receives the i-th IntOption of the chain below, in that order, and is copied into the
    // options afterwards.
    long long v[16] = {};
    using CommandLine::IntOption;
    // The chain stops at the first value that is malformed or outside its range, and every such
    // failure prints the same message. Each range is given by the two numbers of its call: tables
    // 1 to 2000, turn-seconds 1 to 255, output-limit up to 2^32 bytes. The burst text goes through
    // ParseBytes with a cap of 1 GiB and is written straight into o.burstBytes.
    const bool ok = IntOption(parser, join, 0, 65535, v[0]) && IntOption(parser, tables, 1, 2000, v[1])
                    && IntOption(parser, rounds, 1, 1000, v[2]) && IntOption(parser, pace, 0, 600000, v[3])
                    && IntOption(parser, botTables, 0, 1000, v[4]) && IntOption(parser, botLevel, 1, 2, v[5])
                    && IntOption(parser, botThreads, 0, 256, v[6]) && IntOption(parser, turnSeconds, 1, 255, v[7])
                    && IntOption(parser, outputLimit, 0, 1LL << 32, v[8])
                    && IntOption(parser, entryLimit, 0, 3600000, v[9]) && IntOption(parser, idleLinks, 0, 10000, v[10])
                    && IntOption(parser, guesses, 1, 10000, v[11]) && IntOption(parser, chatMs, 1, 600000, v[12])
                    && IntOption(parser, entryTiming, 0, 10000, v[13]) && IntOption(parser, limit, 1, 86400, v[14])
                    && IntOption(parser, attackWait, 0, 86400, v[15])
                    && Load::ParseBytes(parser.value(burst).toStdString(), 1LL << 30, o.burstBytes);
    if (!ok) {
        std::fprintf(stderr, "quellor-load: bad option value (see --help)\n");
        return 2;
    }
    // Each bound checked above fits in an int, so these casts keep the value; outputLimit and
    // entryLimitMs are stored without a cast.
    o.port = static_cast<int>(v[0]);
    o.tables = static_cast<int>(v[1]);
    o.rounds = static_cast<int>(v[2]);
    o.paceMs = static_cast<int>(v[3]);
    o.botTables = static_cast<int>(v[4]);
    o.botLevel = static_cast<int>(v[5]);
    o.botThreads = static_cast<int>(v[6]);
    o.turnSeconds = static_cast<int>(v[7]);
    o.outputLimit = v[8];
    o.entryLimitMs = v[9];
    o.idleLinks = static_cast<int>(v[10]);
    o.guesses = static_cast<int>(v[11]);
    o.chatMs = static_cast<int>(v[12]);
    o.entryTiming = static_cast<int>(v[13]);
    o.limitSeconds = static_cast<int>(v[14]);
    o.attackWaitSeconds = static_cast<int>(v[15]);
    o.host = parser.value(host);
    o.accounts = parser.isSet(accounts);
    o.guesser = parser.isSet(guesser);
    o.noReader = parser.isSet(noReader);
    o.serverArgs = parser.values(serverArg);
    o.serverLog = parser.value(serverLog);
    o.serverPath = parser.value(server);
    // Without --server the program named quellor-server beside this one is used.
    if (o.serverPath.isEmpty())
        o.serverPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quellor-server"));
    // A port above 0 means joining a running server, so options that only shape the start of a
    // server are refused.
    if (o.port > 0 && (o.botTables > 0 || !o.serverArgs.isEmpty())) {
        std::fprintf(stderr, "quellor-load: --bot-tables and --server-arg are for a server it starts itself\n");
        return 2;
    }
    // Entry timing needs accounts written for a server started here, so it cannot join a running
    // one.
    if (o.port > 0 && o.entryTiming > 0) {
        std::fprintf(stderr, "quellor-load: --entry-timing needs the server it starts itself (it writes the accounts)\n");
        return 2;
    }

    // The run lives on main's stack for as long as the event loop runs.
    Load::LoadRun run(o);
    // A zero timer defers Start until app.exec has the event loop running; the loop's exit code
    // becomes the program's.
    QTimer::singleShot(0, &run, [&run] { run.Start(); });
    return app.exec();
}
