#pragma once
// The command line of the programs that open a port: the options every such program takes
// alike (port, address, who may enter, link caps, entry time, output bound), read and checked
// by one function, so that the game server and the relay refuse the same mistakes the same way.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QList>

#include <cstdint>
#include <optional>
#include <string>

#include "net/Accounts.h"
#include "net/OpenPort.h"

namespace CommandLine {

// An option with a value and its default, as the programs declare most of theirs.
QCommandLineOption ValueOption(const char* name, const char* help, const char* value, const char* fallback);

// Reads an integer option within [low, high]; false when it is not one.
bool IntOption(const QCommandLineParser& parser, const QCommandLineOption& option, long long low, long long high,
               long long& out);

// How a program names and bounds its port options.
struct PortDefaults {
    const char* program = "";       // for messages: "quellor-server"
    const char* port = "7430";
    const char* who = "enter";      // what a key does once let in: "enter", "log in"
    const char* entryName = "entry-limit-ms";  // the time to enter (or log in)
    long long maxLinks = 0;         // default of --max-links
    long long maxLinksLow = 0;      // its least value
    const char* maxLinksHelp = "Links held at once.";
    long long outputLimit = 1 << 20;
    long long outputLimitLow = 4096;
};

struct PortOptions {
    explicit PortOptions(const PortDefaults& defaults);
    QList<QCommandLineOption> All() const;

    PortDefaults defaults;
    QCommandLineOption port, listen, open, accounts, maxLinks, maxLinksPerAddress, entryLimit, outputLimit;
};

// What the port options come to.
struct PortSettings {
    quint16 port = 0;
    QHostAddress listen;
    std::optional<Accounts::Book> accounts;  // without it every key enters
    std::string accountsPath;
    int maxLinks = 0;
    int maxLinksPerAddressGiven = 0;  // as given; LinksPerAddress makes it the cap
    // The cap per address for `total` links in all.
    int LinksPerAddress(int total) const { return OpenPort::LinksPerAddress(maxLinksPerAddressGiven, listen, total); }
    int64_t entryLimitMs = 10000;
    int64_t outputLimit = 1 << 20;
};

// Reads and checks the port options; nothing, said on standard error under the program's name,
// when a value is wrong, the accounts file cannot be read (`exitCode` 1, else 2), or the port
// would let anybody in on a network without --open.
// `keysChecked`: the keys are checked elsewhere too (a player store that holds accounts), which
// lets the port listen beyond loopback as --accounts does.
std::optional<PortSettings> ReadPort(const QCommandLineParser& parser, const PortOptions& options, int& exitCode,
                                     bool keysChecked = false);

}  // namespace CommandLine
