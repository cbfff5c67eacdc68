// quellor-server: a game server for one table of four seats on 127.0.0.1 or the address of
// --listen (or several tables, with --tables). Human players enter with the entry request and take the first table with a free
// seat; computer players fill the other seats. It deals, runs the turns,
// plays for computer players and for silent humans, scores each round, lets a player whose
// link broke during a round come back, and logs every event to stdout. Lines on standard input
// steer it: `close <notice>` closes the table. With --accounts only the keys of that file enter,
// each with its password; --add-account puts a key into the file.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include "net/Accounts.h"
#include "net/CommandLine.h"
#include "net/ConfigFile.h"
#include "net/OpenPort.h"
#include "net/TableServer.h"
#include "players/ThinkPool.h"

namespace {

using CommandLine::IntOption;

int SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    (void)written;
}

// --add-account: the password is the first line of standard input, so that it is never seen
// on a command line.
int AddAccount(const std::string& path, const std::string& key, Accounts::HashCost cost)
{
    std::string password;
    if (!std::getline(std::cin, password) && password.empty()) {
        std::fprintf(stderr, "quellor-server: no password on standard input\n");
        return 2;
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty()) {
        std::fprintf(stderr, "quellor-server: an empty password is not a password\n");
        return 2;
    }
    std::string error;
    if (!Accounts::Store(path, key, password, cost, error)) {
        std::fprintf(stderr, "quellor-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("account %s stored in %s\n", key.c_str(), path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked before anything opens a file: a closed standard input would hand its number on.
    const bool hasInput = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
    // With thousands of sockets, glib's event loop walks its list of them every time a socket's
    // write notifier is switched off, which it is after nearly every write: Qt's own loop halves
    // the server's CPU and its turn latency at a few hundred tables.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellor-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Game server for one Quellor table with computer players."));
    parser.addHelpOption();
    const auto option = &CommandLine::ValueOption;
    CommandLine::PortDefaults portDefaults;
    portDefaults.program = "quellor-server";
    portDefaults.maxLinksHelp = "Links held at once; 0: sixteen a table.";
    const CommandLine::PortOptions portOptions(portDefaults);
    const QCommandLineOption& accounts = portOptions.accounts;
    const QCommandLineOption addAccount(
        QStringLiteral("add-account"),
        QStringLiteral("Store this key in the --accounts file with the password on standard input, then end."),
        QStringLiteral("key"));
    const QCommandLineOption hashOps =
        option("hash-ops", "Password hash passes for --add-account.", "n",
               std::to_string(Accounts::InteractiveCost().ops).c_str());
    const QCommandLineOption hashMemory =
        option("hash-memory", "Password hash memory in bytes for --add-account.", "bytes",
               std::to_string(Accounts::InteractiveCost().memory).c_str());
    const QCommandLineOption chatLines =
        option("chat-lines", "Chat lines of one link in a chat window; more are dropped.", "n", "5");
    const QCommandLineOption chatWindow = option("chat-window-ms", "The chat window.", "ms", "5000");
    const QCommandLineOption outcome =
        option("outcome", "Entry result: 1 accepted, 2 start failed, other refused.", "n", "1");
    const QCommandLineOption timeoutLimit =
        option("timeout-limit", "Automatic-play limit sent in the entry result.", "n", "0");
    const QCommandLineOption web(QStringLiteral("web"), QStringLiteral("Web page address of the table."),
                                 QStringLiteral("url"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Append every received packet as a hex line to this file."),
                                    QStringLiteral("file"));
    const QCommandLineOption bots = option("bots", "Computer players at the table, 0 to 4.", "n", "3");
    const QCommandLineOption turnSeconds =
        option("turn-seconds", "Seconds per turn announced in the deal, 1 to 255.", "n", "15");
    const QCommandLineOption botDelay =
        option("bot-delay-ms", "How long a computer player thinks before it plays.", "ms", "900");
    const QCommandLineOption botLevel =
        option("bot-level", "Computer players: 1 follow fixed rules; 2 weigh their plays on sampled deals.", "n", "2");
    const QCommandLineOption botThink = option(
        "bot-think-ms", "How much a level-2 computer player weighs per decision (on one core); within the delay.",
        "ms", "50");
    const QCommandLineOption logRepeat = option(
        "log-repeat-ms", "A line one link repeats (a dropped chat line, a play out of turn) is logged at most once "
        "in this long, with a count of the rest; 0 logs every one.", "ms", "1000");
    const QCommandLineOption botThreads =
        option("bot-threads", "Threads the level-2 computer players of every table think on; 0: one a core.", "n",
               "0");
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the deals, for repeatable games."),
                                  QStringLiteral("n"));
    const QCommandLineOption rounds = option("rounds", "Close the table after so many rounds; 0 never.", "n", "0");
    const QCommandLineOption stake = option("stake", "Coins at stake per level won (the room figure).", "n", "100");
    const QCommandLineOption coins = option("coins", "Coins of a human player at entry.", "n", "20000");
    const QCommandLineOption readySeconds = option(
        "ready-seconds", "A human still not ready this long after the table filled is made ready; 0 never.", "n",
        "15");
    const QCommandLineOption dropAfter =
        option("drop-after-plays", "Cut the humans' links once, after this many plays of a round; 0 never.", "n", "0");
    const QCommandLineOption refuseReconnects(QStringLiteral("refuse-reconnects"),
                                              QStringLiteral("Answer every reconnect with a refusal."));
    const QCommandLineOption botChat =
        option("bot-chat", "1: the computer players chat now and then (with voice phrases); 0 silent.", "n", "0");
    const QCommandLineOption tables = option(
        "tables", "Tables in the server, 1 to 2000; each seats its own players and runs its own rounds.", "n", "1");
    const QCommandLineOption botTables = option(
        "bot-tables", "More tables, 0 to 1000, each of four computer players, beside those of --tables.", "n", "0");
    parser.addOptions(portOptions.All());
    parser.addOptions({outcome, timeoutLimit, web, record, bots, turnSeconds, botDelay, seed, rounds, stake, coins,
                       readySeconds, dropAfter, refuseReconnects, botChat, tables, addAccount, hashOps, hashMemory,
                       chatLines, chatWindow, botLevel, botThink, botThreads, logRepeat, botTables});
    if (!ConfigFile::Process(parser, "quellor-server"))
        return 2;

    long long outcomeValue = 0, limit = 0, botCount = 0, seconds = 0, delay = 0, roundLimit = 0,
              stakeValue = 0, coinValue = 0, seedValue = 0, readyValue = 0, dropValue = 0, chatValue = 0,
              tableCount = 1, opsValue = 0, memoryValue = 0, chatLinesValue = 0, chatWindowValue = 0, levelValue = 2, thinkValue = 50, threadsValue = 0, logRepeatValue = 1000,
              botTablesValue = 0;
    bool ok = IntOption(parser, outcome, 0, 255, outcomeValue)
              && IntOption(parser, timeoutLimit, 0, 255, limit) && IntOption(parser, bots, 0, 4, botCount)
              && IntOption(parser, turnSeconds, 1, 255, seconds) && IntOption(parser, botDelay, 0, 600000, delay)
              && IntOption(parser, rounds, 0, 1000000, roundLimit)
              && IntOption(parser, stake, 1, 2000000000, stakeValue)
              && IntOption(parser, coins, 0, 1000000000000LL, coinValue)
              && IntOption(parser, readySeconds, 0, 86400, readyValue)
              && IntOption(parser, dropAfter, 0, 1000000, dropValue) && IntOption(parser, botChat, 0, 1, chatValue)
              && IntOption(parser, tables, 1, 2000, tableCount) && IntOption(parser, hashOps, 1, 1000, opsValue)
              && IntOption(parser, hashMemory, 8192, 1LL << 32, memoryValue)
              && IntOption(parser, chatLines, 1, 100000, chatLinesValue)
              && IntOption(parser, chatWindow, 1, 3600000, chatWindowValue)
              && IntOption(parser, botLevel, 1, 2, levelValue) && IntOption(parser, botThink, 0, 60000, thinkValue)
              && IntOption(parser, botThreads, 0, 256, threadsValue)
              && IntOption(parser, logRepeat, 0, 3600000, logRepeatValue)
              && IntOption(parser, botTables, 0, 1000, botTablesValue);
    if (ok && parser.isSet(seed))
        ok = IntOption(parser, seed, 0, 4294967295LL, seedValue);
    if (!ok) {
        std::fprintf(stderr, "quellor-server: bad option value\n");
        return 2;
    }

    const std::string accountsPath = parser.value(accounts).toStdString();
    if (parser.isSet(addAccount)) {
        if (accountsPath.empty()) {
            std::fprintf(stderr, "quellor-server: --add-account needs --accounts FILE\n");
            return 2;
        }
        return AddAccount(accountsPath, parser.value(addAccount).toStdString(),
                          {static_cast<unsigned long long>(opsValue), static_cast<size_t>(memoryValue)});
    }
    int exitCode = 2;
    std::optional<CommandLine::PortSettings> port = CommandLine::ReadPort(parser, portOptions, exitCode);
    if (!port)
        return exitCode;

    Server::NetworkOptions net;
    net.listen = port->listen;
    net.accounts = std::move(port->accounts);
    // Sixteen links a table unless told: four seats, and room for reconnects and refusals.
    net.maxLinks = port->maxLinks > 0 ? port->maxLinks : 16 * static_cast<int>(tableCount);
    net.maxLinksPerAddress = port->LinksPerAddress(net.maxLinks);
    net.entryLimitMs = port->entryLimitMs;
    net.outputLimit = port->outputLimit;
    net.chatLines = static_cast<int>(chatLinesValue);
    net.chatWindowMs = chatWindowValue;
    net.logRepeatMs = logRepeatValue;
    net.outcome = static_cast<int>(outcomeValue);
    net.timeoutLimit = static_cast<int>(limit);
    net.webAddress = parser.value(web).toLatin1().toStdString();
    net.recordPath = parser.value(record);
    net.dropAfterPlays = static_cast<int>(dropValue);
    net.refuseReconnects = parser.isSet(refuseReconnects);
    net.tables = static_cast<int>(tableCount);
    net.botTables = static_cast<int>(botTablesValue);

    Server::TableConfig table;
    table.bots = static_cast<int>(botCount);
    table.turnSeconds = static_cast<int>(seconds);
    table.botDelayMs = static_cast<int>(delay);
    table.maxRounds = static_cast<int>(roundLimit);
    table.stake = static_cast<uint32_t>(stakeValue);
    table.humanCoins = static_cast<uint64_t>(coinValue);
    table.readySeconds = static_cast<int>(readyValue);
    table.botChat = chatValue == 1;
    table.logRepeatMs = logRepeatValue;
    table.botLevel = static_cast<int>(levelValue);
    table.botWorkMs = static_cast<int>(thinkValue);
    // One pool for every table: the thinking of many tables never takes more than these threads.
    const int threads = threadsValue > 0 ? static_cast<int>(threadsValue)
                                         : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    Players::ThinkPool thinkPool(table.botLevel >= 2 ? threads : 1);
    table.thinkPool = &thinkPool;
    if (parser.isSet(seed))
        table.seed = static_cast<uint32_t>(seedValue);

    Server::TableServer server(net, table);
    if (!server.Listen(port->port)) {
        std::fprintf(stderr, "quellor-server: cannot listen on %s\n", OpenPort::Endpoint(port->listen, port->port).c_str());
        return 1;
    }

    // Interrupt or terminate: the players are told that the table closes, then the server ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) == 0) {
        auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&server, notifier] {
            char byte = 0;
            const ssize_t got = ::read(SignalPipe[0], &byte, 1);
            (void)got;
            notifier->setEnabled(false);
            server.CloseAllTables(QStringLiteral("服务器正在关闭，请稍后再来！"));
            QTimer::singleShot(300, QCoreApplication::instance(), &QCoreApplication::quit);
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    // Operator lines on standard input. Without one (no input, or at its end) the server simply
    // runs on; started in the background of a terminal, a read fails instead of stopping it.
    std::signal(SIGTTIN, SIG_IGN);
    QByteArray typed;
    if (hasInput) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [&server, &typed, input] {
            char buffer[1024];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                return;
            if (n <= 0) {
                input->setEnabled(false);
                return;
            }
            typed.append(buffer, n);
            for (qsizetype nl; (nl = typed.indexOf('\n')) >= 0;) {
                server.Command(QString::fromUtf8(typed.left(nl)));
                typed.remove(0, nl + 1);
            }
        });
    }
    const int code = app.exec();
    server.PrintLatency();
    return code;
}
