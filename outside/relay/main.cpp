// quellor-relay: the video relay beside the game server. Components log in by key, ask for
// each other in their peer slots, and pass headers, modes and pictures along their links.
#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

#include "RelayServer.h"
#include "net/CommandLine.h"
#include "net/ConfigFile.h"
#include "net/OpenPort.h"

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
    parser.addOptions(portOptions.All());
    if (!ConfigFile::Process(parser, "quellor-relay"))
        return 2;
    int exitCode = 2;
    std::optional<CommandLine::PortSettings> port = CommandLine::ReadPort(parser, portOptions, exitCode);
    if (!port)
        return exitCode;

    Relay::RelayOptions options;
    options.accounts = std::move(port->accounts);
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
