// quellor-relay: the video relay beside the game server. Components log in by key, ask for
// each other in their peer slots, and pass headers, modes and pictures along their links.
#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

#include "RelayServer.h"
#include "net/CommandLine.h"
#include "net/ConfigFile.h"
#include "net/OpenPort.h"
#include "store/AsyncPlayerStore.h"

int main(int argc, char** argv)
{
    // Pictures for the computer players are drawn without any screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellor-relay"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Video relay for Quellor tables."));
    parser.addHelpOption();
    CommandLine::PortDefaults defaults;
    defaults.program = "quellor-relay";
    defaults.port = "8888";
    defaults.who = "log in";
    defaults.entryName = "login-limit-ms";
    defaults.maxLinks = 256;
    defaults.maxLinksLow = 1;
    defaults.outputLimit = 16 * 1024 * 1024;
    defaults.outputLimitLow = Relay::RelayServer::MaxBacklog + 1;
    const CommandLine::PortOptions portOptions(defaults);
    const QCommandLineOption store(
        QStringLiteral("store"),
        QStringLiteral("Check logins against the game server's player store: a file (SQLite) or "
                       "postgresql://user[:password]@host[:port]/database."),
        QStringLiteral("location"));
    parser.addOption(store);
    parser.addOptions(portOptions.All());
    if (!ConfigFile::Process(parser, "quellor-relay"))
        return 2;
    // A store that cannot be a store ends the relay here; one that cannot be reached refuses
    // logins until it can.
    std::unique_ptr<Store::AsyncPlayerStore> playerStore;
    if (parser.isSet(store)) {
        const std::string location = parser.value(store).toStdString();
        if (auto opened = Store::OpenPlayerStore(location);
            !opened.ok() && opened.status.fault != Store::Fault::Unavailable) {
            std::fprintf(stderr, "quellor-relay: cannot open the player store at %s: %s\n", location.c_str(),
                         opened.status.message.c_str());
            return 1;
        }
        playerStore = std::make_unique<Store::AsyncPlayerStore>(location);
    }
    int exitCode = 2;
    std::optional<CommandLine::PortSettings> port =
        CommandLine::ReadPort(parser, portOptions, exitCode, playerStore != nullptr);
    if (!port)
        return exitCode;

    Relay::RelayOptions options;
    options.accounts = std::move(port->accounts);
    if (playerStore)
        options.checkLogin = [store = playerStore.get()](const std::string& key, const std::string& password,
                                                         std::function<void(bool, bool, const std::string&)> done) {
            store->CheckPassword(key, password, [done = std::move(done)](Store::Entry entry) {
                const bool unavailable = entry == Store::Entry::Unavailable;
                done(entry == Store::Entry::Accepted, !unavailable,
                     unavailable ? "the player store cannot be reached" : "unknown key or wrong password");
            });
        };
    options.listen = port->listen;
    options.maxLinks = port->maxLinks;
    options.maxLinksPerAddress = port->LinksPerAddress(options.maxLinks);
    options.loginLimitMs = port->entryLimitMs;
    options.outputLimit = port->outputLimit;
    Relay::RelayServer relay(options);
    if (!relay.Listen(port->port)) {
        std::fprintf(stderr, "quellor-relay: cannot listen on %s\n", OpenPort::Endpoint(port->listen, port->port).c_str());
        return 1;
    }
    return app.exec();
}
