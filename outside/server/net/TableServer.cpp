/*
 * Wires the open port to Links and runs the operator console of a table server. The constructor
 * gives the port callbacks that pass each link's admission, read limits, bytes and loss to Links,
 * and Side gives Links its way back to the sockets, the clock and the packet record. A 20 ms timer
 * advances the tables, applies the timed drop fault and closes late links, in that order. Read
 * stamps the time of each read so that turnTaken can measure turn latency, and Command turns
 * operator lines into the fault and report methods, which address the table picked by `table`.
 */
#include "net/TableServer.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "rules/Cards.h"

namespace Server {

namespace {

// Milliseconds between ticks, so Advance, DropWhenDue and CloseLate each run at most this often.
constexpr int TickMs = 20;

// Log sink shared by the server, the links and the port: one line on stdout, flushed at once so
// that a pipe reading the output sees it without waiting for the buffer.
void PrintLine(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

// m_links and m_port are built from m_options after it has taken the moved options; this holds
// because m_options is declared before both, and m_links before m_port, whose events call into it.
TableServer::TableServer(NetworkOptions options, TableConfig table, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_links(m_options, table, PrintLine, Side()),
      m_port(m_options.listen,
             OpenPort::PortServer::Events{
                 .admit = [this](int link, const std::string& address) { return m_links.Open(link, address); },
                 .reading = [this](int link) { return m_links.Reading(link); },
                 .readLimit = [this](int link) { return m_links.ReadLimit(link); },
                 .read = [this](int link, const QByteArray& bytes) { Read(link, bytes); },
                 .lost = [this](int link) { m_links.Lost(link); },
                 .log = PrintLine,
             })
{
    // Now gives milliseconds and the latency stamps nanoseconds on this one clock.
    m_clock.start();
    // The tables advance first, so that DropWhenDue sees the plays made up to this tick; CloseLate
    // runs last, after both.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_links.Advance();
        DropWhenDue();
        m_links.CloseLate();
    });
    m_tick.start(TickMs);
}

// Writes out any packets still buffered in the record; QFile closes itself when destroyed.
TableServer::~TableServer()
{
    if (m_record.isOpen())
        m_record.flush();
}

LinkSide TableServer::Side()
{
    // Every callback captures this, so the LinkSide must not outlive the server. write sends
    // exactly PacketSize bytes, sweepLater queues Sweep on the event loop instead of running it
    // inside the call that asked, received records each packet, and turnTaken stores the time from
    // the current read's stamp to now.
    return LinkSide{
        .now = [this] { return Now(); },
        .write = [this](int link, const Packet& p) {
            m_port.Write(link, reinterpret_cast<const char*>(p.data()), PacketSize);
        },
        .handOver = [this](int link) { m_port.HandOver(link); },
        .unsent = [this](int link) { return m_port.Unsent(link); },
        .close = [this](int link, bool orderly) { m_port.Close(link, orderly); },
        .sweepLater = [this] { QMetaObject::invokeMethod(this, [this] { Sweep(); }, Qt::QueuedConnection); },
        .received = [this](int, const Packet& p) { Record(p); },
        .turnTaken = [this] { m_latencyNs.push_back(m_clock.nsecsElapsed() - m_readAtNs); },
        .checkAside = [this](std::function<bool()> check, std::function<void(bool)> done) {
            m_port.CheckAside(std::move(check), std::move(done));
        },
        .readAgain = [this](int link) { m_port.ReadAgain(link); },
        .checkEntry = m_options.checkEntry,
        .entered = m_options.entered,
    };
}

bool TableServer::Listen(quint16 port)
{
    // The listening line is printed only once the port is open, with the port it reports and not
    // the argument; the account count appears only with an accounts file, the store note only when
    // set.
    if (!m_port.Listen(port))
        return false;
    PrintLine("quellor-server listening on " + OpenPort::Endpoint(m_options.listen, m_port.Port())
              + (m_options.accounts ? ", " + std::to_string(m_options.accounts->Size()) + " accounts" : "")
              + (m_options.storeNote.empty() ? "" : ", " + m_options.storeNote));
    return true;
}

void TableServer::CloseAllTables(const QString& notice)
{
    m_links.CloseAllTables(notice.toStdString());
    m_port.HandOverAll();
}

void TableServer::Command(const QString& line)
{
    // The line is split at its first whitespace: `close table shut` gives the word close and the
    // notice `table shut`, and `drop 2` gives drop and 2.
    const QString text = line.trimmed();
    if (text.isEmpty())
        return;
    const qsizetype blank = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString word = blank < 0 ? text : text.left(blank);
    const QString rest = blank < 0 ? QString() : text.mid(blank).trimmed();
    bool numeric = false;
    // numeric is false for an empty or non-number rest, so `drop` alone cuts every human while
    // `drop x` falls through to the unknown-command line.
    const int number = rest.toInt(&numeric);
    if (word == QLatin1String("close")) {
        CloseAllTables(rest);
    } else if (word == QLatin1String("table") && numeric && number >= 0
               && number < m_links.Tables()) {
        m_chosen = number;
        PrintLine("commands address table " + std::to_string(number));
    } else if (word == QLatin1String("latency")) {
        PrintLatency();
    } else if (word == QLatin1String("drop") && (rest.isEmpty() || (numeric && number >= 0 && number < 4))) {
        Drop(rest.isEmpty() ? -1 : number);
    } else if (word == QLatin1String("silent") && (rest.isEmpty() || (numeric && number >= 0 && number < 4))) {
        Silence(rest.isEmpty() ? -1 : number);
    } else if (word == QLatin1String("drop-after") && numeric && number >= 0) {
        // Setting a count re-arms the one-shot drop; 0 turns it off, since DropWhenDue returns for
        // any count of 0 or below.
        m_options.dropAfterPlays = number;
        m_dropDone = false;
        PrintLine("the humans' links will be cut after play " + std::to_string(number) + " of a round");
    } else if (word == QLatin1String("refuse-reconnects") && (rest == "on" || rest == "off")) {
        m_links.RefuseReconnects(rest == QLatin1String("on"));
        PrintLine(std::string("reconnects are ") + (m_links.RefusingReconnects() ? "refused" : "accepted"));
    } else if (word == QLatin1String("stop-listening") && numeric && number > 0) {
        StopListening(number);
    } else if (word == QLatin1String("packets")) {
        PrintPackets();
    } else if (word == QLatin1String("hand") && numeric && number >= 0 && number < 4) {
        // Between rounds: what the seat was left with when the last round ended.
        const GameTable& table = Chosen();
        // Starts from the live hand; when no round runs and one has already been played, the
        // seat's remaining cards from the last round replace it.
        std::vector<CardValue> held(table.Hand(number).begin(), table.Hand(number).end());
        if (!table.RoundRunning() && !table.Rounds().empty())
            held = table.Rounds().back().results[static_cast<size_t>(number)].remaining;
        std::string cards;
        for (CardValue card : held)
            cards += (cards.empty() ? "" : ",") + std::to_string(Rules::CardIdentifier(card));
        PrintLine("hand of seat " + std::to_string(number) + ": " + cards);
    } else {
        const std::string known = "close <notice>, table <n> (of 0.." + std::to_string(m_links.Tables() - 1)
                                  + ", addressed by drop, silent, packets and hand), drop [seat], "
                                    "drop-after <plays> (table 0), silent [seat], refuse-reconnects on|off, "
                                    "stop-listening <seconds>, packets, hand <seat>, latency";
        if (word == QLatin1String("help"))
            PrintLine("commands: " + known);
        else
            PrintLine("unknown command \"" + text.toStdString() + "\"; known: " + known);
    }
}

void TableServer::PrintLatency()
{
    m_links.LogWhatWasLeftOut();
    if (m_latencyNs.empty()) {
        PrintLine("turn latency: no turns yet");
        return;
    }
    // A sorted copy, so m_latencyNs keeps its order of arrival and goes on growing.
    std::vector<int64_t> sorted = m_latencyNs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest sample with at least p of all at or below it.
    auto rank = [&sorted](double p) {
        // With 200 samples and p 0.99, k is ceil(198) = 198, giving sorted[197], the 198th
        // smallest; with one sample, p 0.5 gives ceil(0.5) = 1 and sorted[0]. The clamp keeps the
        // index in range at both ends.
        const auto k = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
        return sorted[std::clamp<size_t>(k, 1, sorted.size()) - 1];
    };
    auto us = [](int64_t ns) {
        char text[32];
        // Nanoseconds as microseconds with one decimal: 1234 ns prints 1.2.
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ns) / 1000.0);
        return std::string(text);
    };
    PrintLine("turn latency: " + std::to_string(sorted.size()) + " turns, p50 " + us(rank(0.50)) + " us, p99 "
              + us(rank(0.99)) + " us, max " + us(sorted.back()) + " us");
}

void TableServer::Drop(int seat)
{
    // Each socket is reset first, then Links is told the link is lost, which is the same call the
    // port's lost event makes.
    const std::vector<int> cut = m_links.Seated(m_chosen, seat);
    PrintLine("cutting " + std::to_string(cut.size()) + " link(s)");
    for (int link : cut) {
        m_port.Reset(link);
        m_links.Lost(link);
    }
}

void TableServer::Silence(int seat)
{
    m_links.Silence(m_chosen, seat);
}

void TableServer::StopListening(int seconds)
{
    m_port.StopListening(seconds);
}

void TableServer::DropWhenDue()
{
    // Only table 0 is watched. m_dropDone stays set until drop-after gives a new count, so a later
    // round is not cut again.
    const GameTable& table = m_links.Table(0);
    if (m_options.dropAfterPlays <= 0 || m_dropDone || !table.RoundRunning())
        return;
    if (table.PlaysThisRound() < static_cast<size_t>(m_options.dropAfterPlays))
        return;
    m_dropDone = true;
    PrintLine("play " + std::to_string(table.PlaysThisRound()) + " of the round: cutting the humans' links");
    // Drop addresses m_chosen, so it is set to 0 for the call and then put back, leaving the
    // operator's choice as it was.
    const int chosen = std::exchange(m_chosen, 0);
    Drop(-1);
    m_chosen = chosen;
}

void TableServer::PrintPackets()
{
    const GameTable& table = Chosen();
    for (int seat = 0; seat < 4; ++seat) {
        const SeatKind kind = table.Kind(seat);
        // Only seats with a human, present or away, are listed; other seats print nothing.
        if (kind == SeatKind::Human || kind == SeatKind::Away)
            PrintLine("packets for seat " + std::to_string(seat) + " " + table.Profile(seat).logName + ": "
                      + std::to_string(table.PacketsFor(seat)));
    }
}

void TableServer::Sweep()
{
    // The port forgets each link that Links hands back from its sweep.
    for (int link : m_links.Sweep())
        m_port.Forget(link);
}

void TableServer::Read(int link, const QByteArray& bytes)
{
    // The stamp is taken before Feed, because turnTaken, called during Feed, subtracts it.
    m_readAtNs = m_clock.nsecsElapsed();
    m_links.Feed(link, bytes.constData(), static_cast<size_t>(bytes.size()));
    // One write for all the packets of a read.
    if (m_record.isOpen())
        m_record.flush();
}

void TableServer::Record(const Packet& p)
{
    // An empty record path turns recording off.
    if (m_options.recordPath.isEmpty())
        return;
    // Opened once and kept: every packet appended in the order it was read, handed to the
    // kernel once per read rather than a file opened and closed per packet.
    if (!m_record.isOpen()) {
        m_record.setFileName(m_options.recordPath);
        // A failed open is reported only once, but m_record stays closed, so every later packet
        // tries to open the file again.
        if (!m_record.open(QIODevice::Append)) {
            if (!m_recordFailed)
                PrintLine("cannot open " + m_options.recordPath.toStdString() + " to record the packets");
            m_recordFailed = true;
            return;
        }
    }
    // Each packet is written as 2 × PacketSize hex characters and a newline.
    m_record.write(QByteArray(reinterpret_cast<const char*>(p.data()), PacketSize).toHex());
    m_record.write("\n");
}

}  // namespace Server
