// quellor-server: a game server for one table of four seats on 127.0.0.1 or the address of
// --listen (or several tables, with --tables). Human players enter with the entry request and take the first table with a free
// seat; computer players fill the other seats. It deals, runs the turns,
// plays for computer players and for silent humans, scores each round, lets a player whose
// link broke during a round come back, and logs every event to stdout. Lines on standard input
// steer it: `close <notice>` closes the table. Players are kept in the player store (--store):
// once it holds accounts (or with --accounts, whose keys it takes in, or --sign-up) only those
// keys enter, each with its password, and their coins, points and rounds outlive the process.
// The account commands (--add-account and the others) work on the store and end.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

#include "AccountCommands.h"
#include "net/Accounts.h"
#include "net/CommandLine.h"
#include "net/ConfigFile.h"
#include "net/OpenPort.h"
#include "net/StoreBridge.h"
#include "net/TableServer.h"
#include "store/AsyncPlayerStore.h"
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

// The settings file named on the command line, if any.
QString ConfigGiven(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if ((arguments[i] == QLatin1String("--config") || arguments[i] == QLatin1String("-config"))
            && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(QLatin1String("--config=")))
            return arguments[i].mid(9);
    }
    return {};
}

// Where the players are kept unless --store says: the service's state folder, else beside the
// settings file, else beside the program (installed under /usr: the service's state folder), so
// that an account command typed on the host reaches the store the service uses.
std::string DefaultStore()
{
    const QString state = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!state.isEmpty())
        return QDir(state).filePath(QStringLiteral("players.db")).toStdString();
    const QString config = ConfigGiven(QCoreApplication::arguments());
    if (!config.isEmpty())
        return QFileInfo(config).absoluteDir().filePath(QStringLiteral("players.db")).toStdString();
    const QString program = QCoreApplication::applicationDirPath();
    if (program.startsWith(QLatin1String("/usr/")))
        return "/var/lib/quellor/players.db";
    return QDir(program).filePath(QStringLiteral("players.db")).toStdString();
}

// A new SQLite store may need its folder (the service's state folder before its first start).
void MakeFolderFor(const std::string& location)
{
    if (location.rfind("postgres", 0) != 0)
        QDir().mkpath(QFileInfo(QString::fromStdString(location)).absolutePath());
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
    const QCommandLineOption store(
        QStringLiteral("store"),
        QStringLiteral("The player store: a file (SQLite) or postgresql://user[:password]@host[:port]/database. "
                       "Default: players.db in $STATE_DIRECTORY, else beside --config, else beside the program."),
        QStringLiteral("location"));
    const QCommandLineOption signUp(QStringLiteral("sign-up"),
                                    QStringLiteral("An unknown key with a password makes its account and enters."));
    const QCommandLineOption signUpCoins(QStringLiteral("sign-up-coins"),
                                         QStringLiteral("Coins of an account made by --sign-up or --add-account; "
                                                        "default the --coins value."),
                                         QStringLiteral("n"));
    const QCommandLineOption seatLease =
        option("seat-lease-seconds", "How long a player's seat stays theirs across server processes sharing the "
               "store unless this process renews it (a third of it).", "s", "60");
    const QCommandLineOption resetPassword(QStringLiteral("reset-password"),
                                           QStringLiteral("Set the key's password from standard input, then end."),
                                           QStringLiteral("key"));
    const QCommandLineOption removeAccount(QStringLiteral("remove-account"),
                                           QStringLiteral("Remove the key's account, then end."), QStringLiteral("key"));
    const QCommandLineOption setNickname(QStringLiteral("set-nickname"),
                                         QStringLiteral("Set the key's nickname (UTF-8), given after the options."),
                                         QStringLiteral("key"));
    const QCommandLineOption setSex(QStringLiteral("set-sex"), QStringLiteral("Set the key's sex: m or w after the "
                                                                              "options."), QStringLiteral("key"));
    const QCommandLineOption setFace(QStringLiteral("set-face"),
                                     QStringLiteral("Set the key's face (m1..m10, w1..w10) given after the options."),
                                     QStringLiteral("key"));
    const QCommandLineOption setCoins(QStringLiteral("set-coins"),
                                      QStringLiteral("Set the key's coins, given after the options."),
                                      QStringLiteral("key"));
    const QCommandLineOption listAccounts(QStringLiteral("list-accounts"), QStringLiteral("List the accounts, then end."));
    const QCommandLineOption importAccounts(
        QStringLiteral("import-accounts"),
        QStringLiteral("Take the keys of an accounts file into the store (existing accounts kept), then end."),
        QStringLiteral("file"));
    const QCommandLineOption standings(QStringLiteral("standings"),
                                       QStringLiteral("Print the top players by points (how many: after the options, "
                                                      "default 10), with --player their last rounds, then end."));
    const QCommandLineOption player(QStringLiteral("player"), QStringLiteral("The player of --standings."),
                                    QStringLiteral("key"));
    parser.addPositionalArgument(QStringLiteral("value"),
                                 QStringLiteral("The value of --set-nickname, --set-sex, --set-face, --set-coins, "
                                                "--standings."), QStringLiteral("[value]"));
    parser.addOptions({store, signUp, signUpCoins, seatLease, resetPassword, removeAccount, setNickname, setSex,
                       setFace, setCoins, listAccounts, importAccounts, standings, player});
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

    long long signUpCoinsValue = coinValue, leaseValue = 60;
    if ((parser.isSet(signUpCoins) && !IntOption(parser, signUpCoins, 0, 1000000000000LL, signUpCoinsValue))
        || !IntOption(parser, seatLease, 3, 86400, leaseValue)) {
        std::fprintf(stderr, "quellor-server: bad option value\n");
        return 2;
    }
    const PasswordHash::Cost cost{static_cast<unsigned long long>(opsValue), static_cast<size_t>(memoryValue)};
    const std::string accountsPath = parser.value(accounts).toStdString();
    const std::string storeLocation = parser.isSet(store) ? parser.value(store).toStdString() : DefaultStore();
    if (!parser.isSet(store))
        MakeFolderFor(storeLocation);
    // With --accounts, --add-account writes that file as it always has; otherwise the store.
    if (parser.isSet(addAccount) && !accountsPath.empty())
        return AddAccount(accountsPath, parser.value(addAccount).toStdString(), cost);

    const QStringList values = parser.positionalArguments();
    std::optional<AccountCommands::Command> command;
    using Kind = AccountCommands::Command::Kind;
    const std::pair<const QCommandLineOption*, Kind> keyed[] = {
        {&addAccount, Kind::Add},         {&resetPassword, Kind::ResetPassword}, {&removeAccount, Kind::Remove},
        {&setNickname, Kind::SetNickname}, {&setSex, Kind::SetSex},              {&setFace, Kind::SetFace},
        {&setCoins, Kind::SetCoins}};
    int commands = parser.isSet(listAccounts) + parser.isSet(importAccounts) + parser.isSet(standings);
    for (const auto& [opt, kind] : keyed)
        if (parser.isSet(*opt)) {
            ++commands;
            command = AccountCommands::Command{.kind = kind, .key = parser.value(*opt).toStdString()};
        }
    if (parser.isSet(listAccounts))
        command = AccountCommands::Command{.kind = Kind::List};
    if (parser.isSet(importAccounts))
        command = AccountCommands::Command{.kind = Kind::Import, .value = parser.value(importAccounts).toStdString()};
    if (parser.isSet(standings)) {
        command = AccountCommands::Command{.kind = Kind::Standings, .player = parser.value(player).toStdString()};
        bool counted = values.isEmpty();
        if (!counted)
            command->count = values[0].toInt(&counted);
        if (!counted || command->count < 1 || command->count > 10000 || values.size() > 1) {
            std::fprintf(stderr, "quellor-server: --standings takes a count of 1 to 10000\n");
            return 2;
        }
    }
    if (commands > 1) {
        std::fprintf(stderr, "quellor-server: one account command at a time\n");
        return 2;
    }
    if (command) {
        const bool takesValue = command->kind == Kind::SetNickname || command->kind == Kind::SetSex
                                || command->kind == Kind::SetFace || command->kind == Kind::SetCoins;
        if (takesValue != (values.size() == 1) && command->kind != Kind::Standings) {
            std::fprintf(stderr, takesValue ? "quellor-server: the command takes its value after the options\n"
                                            : "quellor-server: unexpected argument\n");
            return 2;
        }
        if (takesValue)
            command->value = values[0].toStdString();
        command->coins = signUpCoinsValue;
        command->cost = cost;
        return AccountCommands::Run(*command, storeLocation, std::cin);
    }
    if (!values.isEmpty()) {
        std::fprintf(stderr, "quellor-server: unexpected argument %s\n", qPrintable(values[0]));
        return 2;
    }

    // The store at start: a location that cannot be a store, a damaged file or a newer schema
    // ends the server here; a database that cannot be reached only refuses entries until it is.
    bool storeHasAccounts = false, storeReachable = true;
    {
        auto opened = Store::OpenPlayerStore(storeLocation);
        if (!opened.ok() && opened.status.fault != Store::Fault::Unavailable) {
            std::fprintf(stderr, "quellor-server: cannot open the player store at %s: %s\n", storeLocation.c_str(),
                         opened.status.message.c_str());
            return 1;
        }
        const auto some = opened.ok() ? opened.value->List(0, 1)
                                      : Store::Result<std::vector<Store::Account>>{opened.status, {}};
        if (some.ok()) {
            storeHasAccounts = !some.value.empty();
        } else if (some.status.fault == Store::Fault::Unavailable) {
            storeReachable = false;
        } else {
            std::fprintf(stderr, "quellor-server: the player store at %s: %s\n", storeLocation.c_str(),
                         some.status.message.c_str());
            return 1;
        }
        if (storeReachable && opened.ok() && !accountsPath.empty()) {
            const auto imported = AccountCommands::Import(*opened.value, accountsPath, signUpCoinsValue,
                                                          QDateTime::currentMSecsSinceEpoch());
            if (!imported.ok() && imported.status.fault != Store::Fault::Unavailable) {
                std::fprintf(stderr, "quellor-server: %s: %s\n", accountsPath.c_str(), imported.status.message.c_str());
                return 1;
            }
            if (imported.ok())
                std::printf("accounts of %s taken into the store: %d added, %d kept\n", accountsPath.c_str(),
                            imported.value.added, imported.value.kept);
            storeReachable = imported.ok();
        }
    }
    // Passwords as soon as anybody has an account, or could make one; an unreachable store
    // may hold accounts, so it is taken to.
    const bool passwords = !accountsPath.empty() || parser.isSet(signUp) || storeHasAccounts || !storeReachable;
    int exitCode = 2;
    std::optional<CommandLine::PortSettings> port =
        CommandLine::ReadPort(parser, portOptions, exitCode, storeHasAccounts || parser.isSet(signUp));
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

    const int64_t startedAt = QDateTime::currentMSecsSinceEpoch();
    Store::AsyncPlayerStore playerStore(storeLocation);
    Server::StoreBridgeOptions bridgeOptions;
    bridgeOptions.signUp = parser.isSet(signUp);
    bridgeOptions.signUpCoins = signUpCoinsValue;
    bridgeOptions.leaseMs = leaseValue * 1000;
    bridgeOptions.renewMs = leaseValue * 1000 / 3;
    bridgeOptions.startedAt = startedAt;
    auto printLine = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    Server::StoreBridge bridge(playerStore, bridgeOptions, printLine);
    table.events = bridge.Events();
    net.storeNote = "players kept in " + storeLocation + (passwords ? "" : " (no accounts: every key enters, "
                                                                           "nothing is kept)");
    if (passwords) {
        // The store decides every entry; the accounts file's keys are in it.
        net.accounts.reset();
        net.checkEntry = [&bridge](const Server::EntryQuestion& q, std::function<void(Server::EntryAnswer)> done) {
            bridge.CheckEntry(q, std::move(done));
        };
        net.entered = [&bridge](int t, int s, const Server::PlayerProfile& p) { bridge.Entered(t, s, p); };
    }
    if (!storeReachable) {
        printLine("the player store cannot be reached; entries are refused until it can"
                  + std::string(accountsPath.empty() ? "" : ", and the accounts file is taken in then"));
        if (!accountsPath.empty()) {
            // Tried again until the database answers.
            auto* retry = new QTimer(&app);
            QObject::connect(retry, &QTimer::timeout, &app,
                             [&playerStore, accountsPath, retry, printLine, coins = signUpCoinsValue] {
                retry->stop();
                playerStore.Call<Store::Result<Store::ImportReport>>(
                    [accountsPath, coins](Store::PlayerStore& s) {
                        return AccountCommands::Import(s, accountsPath, coins, QDateTime::currentMSecsSinceEpoch());
                    },
                    [retry, printLine](Store::Result<Store::ImportReport> r) {
                        if (r.status.fault == Store::Fault::Unavailable) {
                            retry->start();
                            return;
                        }
                        printLine(r.ok() ? "accounts file taken into the store: " + std::to_string(r.value.added)
                                               + " added, " + std::to_string(r.value.kept) + " kept"
                                         : "accounts file not taken into the store: " + r.status.message);
                    });
            });
            retry->start(2000);
        }
    }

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
    bridge.ReleaseAll();
    // The rounds still waiting for the database get a last few seconds.
    if (const size_t left = playerStore.Stop(std::chrono::seconds(3)))
        printLine("player store: " + std::to_string(left) + " round(s) could not be written before the end");
    return code;
}
