/*
 * Builds the port options that the programs opening a port share, and turns their parsed values
 * into checked settings. PortOptions makes each option from a PortDefaults, so each program keeps
 * its own names, defaults and lower bounds. All() hands the options to the parser. After the
 * parser has run, ReadPort reads them back, range-checks the numbers and parses the address. It
 * refuses a reachable port that nobody guards, and loads the accounts file when one is named.
 */
#include "net/CommandLine.h"

#include <cstdio>
#include <string>

#include "net/OpenPort.h"

namespace CommandLine {

// The four texts are read as Latin-1. `fallback` is the value shown in the help and returned when
// the option is not given.
QCommandLineOption ValueOption(const char* name, const char* help, const char* value, const char* fallback)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value),
                              QString::fromLatin1(fallback));
}

// Bounds are inclusive. "abc", or "70000" against 0..65535, returns false and leaves `out` as it
// was.
bool IntOption(const QCommandLineParser& parser, const QCommandLineOption& option, long long low, long long high,
               long long& out)
{
    bool ok = false;
    const long long v = parser.value(option).toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = v;
    return true;
}

// The help of --open and --accounts puts `d.who` at %1, so "enter" reads "Let every key enter…".
// --open is a switch and takes no value.
PortOptions::PortOptions(const PortDefaults& d)
    : defaults(d),
      port(ValueOption("port", "TCP port (0 picks a free one).", "port", d.port)),
      listen(ValueOption("listen", "Address to listen on: IPv4 or IPv6, 0.0.0.0 or :: for all.", "address",
                         "127.0.0.1")),
      open(QStringLiteral("open"), QStringLiteral("Let every key %1 on an address other than loopback, without "
                                                  "--accounts.").arg(QString::fromLatin1(d.who))),
      accounts(QStringLiteral("accounts"),
               QStringLiteral("Only the keys of this accounts file %1, each with its password.")
                   .arg(QString::fromLatin1(d.who)),
               QStringLiteral("file")),
      maxLinks(ValueOption("max-links", d.maxLinksHelp, "n", std::to_string(d.maxLinks).c_str())),
      maxLinksPerAddress(ValueOption("max-links-per-address",
                                     "Links held at once from one remote address; 0: half of all links, at most 16 "
                                     "(on loopback no cap of its own).",
                                     "n", "0")),
      entryLimit(ValueOption(d.entryName, "A link that has not entered by then is closed.", "ms", "10000")),
      outputLimit(ValueOption("output-limit", "Unsent bytes of one link before it is closed.", "bytes",
                              std::to_string(d.outputLimit).c_str()))
{
}

QList<QCommandLineOption> PortOptions::All() const
{
    return {port, listen, open, accounts, maxLinks, maxLinksPerAddress, entryLimit, outputLimit};
}

std::optional<PortSettings> ReadPort(const QCommandLineParser& parser, const PortOptions& o, int& exitCode,
                                     bool keysChecked)
{
    const char* program = o.defaults.program;
    // Set first, so that every refusal except the accounts file reports 2. On success it stays 2
    // as well, so callers must go by the optional.
    exitCode = 2;
    long long port = 0, links = 0, perAddress = 0, entry = 0, output = 0;
    // Checked in order, stopping at the first bad value, with one message for all of them. Entry
    // runs from 1 to 3600000 ms and output up to 1<<32 bytes; the low bounds of links and output
    // come from the defaults.
    if (!IntOption(parser, o.port, 0, 65535, port) || !IntOption(parser, o.maxLinks, o.defaults.maxLinksLow, 100000, links)
        || !IntOption(parser, o.maxLinksPerAddress, 0, 100000, perAddress)
        || !IntOption(parser, o.entryLimit, 1, 3600000, entry)
        || !IntOption(parser, o.outputLimit, o.defaults.outputLimitLow, 1LL << 32, output)) {
        std::fprintf(stderr, "%s: bad option value\n", program);
        return std::nullopt;
    }
    const auto address = OpenPort::ListenAddress(parser.value(o.listen));
    if (!address) {
        std::fprintf(stderr, "%s: --listen takes an IPv4 or IPv6 address\n", program);
        return std::nullopt;
    }
    // Nobody exposes a port that any key enters by accident.
    if (!address->isLoopback() && !parser.isSet(o.accounts) && !keysChecked && !parser.isSet(o.open)) {
        std::fprintf(stderr, "%s: listening on %s lets anybody %s under any key: give --accounts FILE or accounts "
                     "in the player store, or --open to mean it\n", program, qPrintable(address->toString()),
                     o.defaults.who);
        return std::nullopt;
    }
    PortSettings s;
    // Cannot truncate: the port was bounded to 0..65535 and links to 100000 above.
    s.port = static_cast<quint16>(port);
    s.listen = *address;
    s.accountsPath = parser.value(o.accounts).toStdString();
    if (parser.isSet(o.accounts)) {
        std::string error;
        // A file that cannot be loaded is the one refusal that exits with 1.
        s.accounts = Accounts::Book::Load(s.accountsPath, error);
        if (!s.accounts) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            exitCode = 1;
            return std::nullopt;
        }
    }
    s.maxLinks = static_cast<int>(links);
    s.maxLinksPerAddressGiven = static_cast<int>(perAddress);
    s.entryLimitMs = entry;
    s.outputLimit = output;
    return s;
}

}  // namespace CommandLine
