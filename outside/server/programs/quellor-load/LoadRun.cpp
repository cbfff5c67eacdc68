/*
 * Drives one load run. It writes an accounts file and starts the server as a child process when
 * needed, learns the port from the server's output, and enters four scripted Clients per table
 * over the shared EpollLinks, at most 64 waiting at once. Clients report entries, full tables and
 * finished rounds back to LoadRun. LoadRun starts the burst, no-reader, guesser and idle-link
 * loads once every client has entered, and finishes when every table is done and those loads
 * settle or run out of time. Finish asks the server for its latency line, Report prints the counts
 * and process samples, and Exit ends the Qt loop. A separate mode times single entries instead.
 */
#include "programs/quellor-load/LoadRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

#include "net/Accounts.h"
#include "programs/quellor-load/EpollLinks.h"
#include "programs/quellor-load/LoadSeat.h"
#include "wire/Commands.h"
#include "wire/Fields.h"

namespace Load {

namespace {

constexpr int EntriesInFlight = 64;    // links connecting or waiting for their entry result at once
constexpr int SampleMs = 1000;         // how often the server's /proc is read
const char* const TablePassword = "load-pw";
const char* const GuessTarget = "guess-target";
// The addresses the attackers come from, so that the server's per-address rules meet them alone.
const char* const GuesserAddress = "127.0.0.2";
const char* const IdleAddress = "127.0.0.3";

// For example, 2500000 ns becomes 2.5 ms.
double Ms(int64_t ns)
{
    return static_cast<double>(ns) / 1e6;
}

std::string Format(const char* format, double value)
{
    char text[64];
    // snprintf truncates to 63 characters plus the terminator, enough for one number and its
    // words.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The vector is taken by value, so sorting it leaves the caller's order alone before NearestRank
// is given the 0.5 rank.
std::string Median(std::vector<int64_t> ns)
{
    std::sort(ns.begin(), ns.end());
    return Format("%.2f ms", Ms(NearestRank(ns, 0.5)));
}

// The n-th address of 127.1.0.0/16, one for each timed entry: the server counts failed entries
// per address, and none of these may meet that limit.
QString TimingAddress(int n)
{
    return QStringLiteral("127.1.%1.%2").arg(n / 250).arg(n % 250 + 1);
}

}  // namespace

// ---------------------------------------------------------------- a scripted player on TCP

class Client : public QObject {
public:
    // A null latencies pointer marks the client as unmeasured. Measured clients add turn latencies
    // there and report entries, full tables and finished rounds to the run.
    Client(LoadRun& run, EpollLinks& links, std::string name, std::string password, int rounds,
           std::vector<int64_t>* latencies)
        : seat(rounds), key(std::move(name)), measured(latencies != nullptr), m_run(run), m_links(links),
          m_password(std::move(password)), m_latencies(latencies)
    {
        // Each play is delayed by options().paceMs after its turn arrives; the timer is
        // single-shot, so one turn gives one play.
        m_pace.setSingleShot(true);
        connect(&m_pace, &QTimer::timeout, this, [this] {
            // Both the turn and the stopped state can change during the delay, so they are checked
            // again before playing.
            if (seat.TurnDue() && !stopped) {
                // This is the start of the latency that Handle closes when the answer to this play
                // arrives.
                sentAtNs = m_run.NowNs();
                Send(seat.Play());
            }
        });
    }

    void Connect(const QString& host, int port)
    {
        std::string why;
        m_link = m_links.Open(host.toStdString(), port,
                              EpollLinks::Handlers{
                                  .connected = [this] {
                                      connectedNs = m_run.NowNs();
                                      Send(EntryRequest(key, m_password));
                                  },
                                  .read = [this](const char* bytes, size_t size) { Read(bytes, size); },
                                  .lost = [this](const std::string& reason) { Lost(reason); },
                                  .drained = [this] {
                                      // The first drain after Burst marks when the kernel had
                                      // taken every burst byte.
                                      if (burstFromNs > 0 && burstDoneNs == 0)
                                          burstDoneNs = m_run.NowNs();
                                  },
                              },
                              why);
        // An Open failure is reported from the event loop, so Lost never runs inside the caller of
        // Connect.
        if (m_link < 0)
            QTimer::singleShot(0, this, [this, why] { Lost(why); });
    }

    // Chat a line this often from now on.
    void ChatEvery(int ms)
    {
        m_chat.setInterval(ms);
        // Lines are sent only after the seat has entered.
        connect(&m_chat, &QTimer::timeout, this, [this] {
            if (!stopped && seat.Entered())
                Send(ChatLine("chat from " + key));
        });
        m_chat.start();
    }

    // Many chat lines at once, `bytes` of them.
    void Burst(long long bytes)
    {
        const Packet line = ChatLine("burst");
        std::string all;
        all.reserve(static_cast<size_t>(bytes));
        // Only whole packets are built: bytes is rounded down to a multiple of PacketSize, so two
        // and a half packets' worth gives two packets, and less than one gives none.
        for (long long at = 0; at + PacketSize <= bytes; at += PacketSize)
            all.append(reinterpret_cast<const char*>(line.data()), PacketSize);
        burstPackets = static_cast<long long>(all.size()) / PacketSize;
        burstFromNs = m_run.NowNs();
        // One Write queues the whole burst; EpollLinks sends what the kernel takes and keeps the
        // rest.
        m_links.Write(m_link, all.data(), all.size());
    }

    void Stop()
    {
        stopped = true;
        m_pace.stop();
        m_chat.stop();
        // After Close the links layer calls none of this client's handlers again.
        m_links.Close(m_link);
    }

    bool TableFull() const
    {
        // A seat's key is empty until someone sits there, so the table is full once every key is
        // set.
        return std::all_of(seat.keys.begin(), seat.keys.end(), [](const std::string& k) { return !k.empty(); });
    }
    // The table by its players' keys.
    std::string TableName() const
    {
        // Sorting makes every player of a table give the same name whatever its own seat: keys
        // load3, load1, load0, load2 all give "load0 load1 load2 load3 ".
        std::vector<std::string> k(seat.keys.begin(), seat.keys.end());
        std::sort(k.begin(), k.end());
        std::string name;
        for (const std::string& s : k)
            name += s + " ";
        return name;
    }

    LoadSeat seat;
    std::string key;
    bool measured;  // one of the tables measured, not an attacker's tablemate
    // As a burst attacker: the burst goes once the table is full.
    long long burstWhenFull = 0;
    bool stopped = false;
    std::string lostWhy;
    int64_t lostNs = 0;
    int64_t connectedNs = 0;
    int64_t sentAtNs = -1;
    // As a burst attacker.
    long long burstPackets = 0;
    int64_t burstFromNs = 0;
    int64_t burstDoneNs = 0;

private:
    // Every packet is sent at the fixed PacketSize, whatever its command.
    void Send(const Packet& p) { m_links.Write(m_link, reinterpret_cast<const char*>(p.data()), PacketSize); }

    void Read(const char* bytes, size_t size)
    {
        // TCP may split or join packets, so bytes gather in m_buffer and only whole PacketSize
        // blocks are handled; a partial tail waits for the next read.
        m_buffer.append(bytes, size);
        size_t at = 0;
        // Handling stops once the client is stopped, and the remaining packets stay unread.
        for (; m_buffer.size() - at >= PacketSize && !stopped; at += PacketSize) {
            Packet p{};
            std::copy_n(reinterpret_cast<const uint8_t*>(m_buffer.data() + at), PacketSize, p.begin());
            Handle(p);
        }
        // Only the handled bytes are dropped; std::min keeps the count within the buffer.
        m_buffer.erase(0, std::min(at, m_buffer.size()));
    }

    void Handle(const Packet& p)
    {
        // These are taken before Receive so the run hears each change to full or done exactly
        // once.
        const bool wasFull = TableFull();
        const bool wasDone = seat.Done();
        const LoadSeat::Next next = seat.Receive(p);
        if (seat.TurnGone())
            m_pace.stop();
        // The answer to the seat's own play: the first play message about its seat since.
        if (seat.turnsAnswered + seat.turnsRefused > m_answersSeen) {
            m_answersSeen = seat.turnsAnswered + seat.turnsRefused;
            if (m_latencies && sentAtNs >= 0)
                m_latencies->push_back(m_run.NowNs() - sentAtNs);
            sentAtNs = -1;
        }
        if (stopped)
            return;
        // burstFromNs stays zero until the burst goes, so the burst is sent once, the first time
        // the table is full.
        if (burstWhenFull > 0 && burstFromNs == 0 && TableFull())
            Burst(burstWhenFull);
        if (next == LoadSeat::Next::Ready)
            Send(seat.Ready());
        else if (next == LoadSeat::Next::Turn)
            m_pace.start(m_run.options().paceMs);
        // Players of the extra tables stop here, so the run's counts cover only the measured
        // tables.
        if (!measured)
            return;
        // The entry answer tells the run whether the entry was accepted; Entered fails the run on
        // a refusal.
        if (p[Wire::CommandByte] == Command::Entry)
            m_run.Entered(seat.Entered());
        if (TableFull() && !wasFull)
            m_run.TableFilled();
        if (seat.Done() && !wasDone)
            m_run.RoundsDone();
    }

    void Lost(const std::string& why)
    {
        // Only the first loss counts, and a loss after Stop is expected and ignored.
        if (lostNs != 0 || stopped)
            return;
        lostNs = m_run.NowNs();
        lostWhy = why;
        m_pace.stop();
        m_chat.stop();
        // A measured player losing its link before finishing its rounds ends the run.
        if (measured && !seat.Done())
            m_run.Fail("the link of " + key + " ended: " + why);
    }

    LoadRun& m_run;
    EpollLinks& m_links;
    int m_link = -1;
    std::string m_password;
    std::vector<int64_t>* m_latencies;
    std::string m_buffer;
    QTimer m_pace;
    QTimer m_chat;
    int m_answersSeen = 0;
};

// ---------------------------------------------------------------- attackers

// Enters, then never reads; it chats now and then, and its table plays and chats, so that what
// the server owes it grows. It learns that the server let it go when a write fails or TCP says
// the link is no longer established.
class NoReader : public QObject {
public:
    NoReader(LoadRun& run, int port, const std::string& key, const std::string& password, int chatMs)
        : m_run(run)
    {
        // The socket is blocking, so the connect below waits inside the constructor. Later sends
        // pass MSG_DONTWAIT, so a full send buffer never blocks the event loop.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            why = "no socket";
            return;
        }
        // A small window, so that the kernel holds little of what the server sends.
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Every early return leaves why set and no timers started, so closedNs stays zero.
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            why = "cannot connect";
            return;
        }
        const Packet entry = EntryRequest(key, password);
        enteredNs = m_run.NowNs();
        if (::send(m_fd, entry.data(), entry.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != PacketSize) {
            why = "cannot send its entry";
            return;
        }
        connect(&m_chat, &QTimer::timeout, this, [this] {
            if (closedNs)
                return;
            const Packet line = ChatLine("never read");
            // EAGAIN only means the server's window is full, not a loss; chatSent counts only
            // packets sent whole.
            const ssize_t n = ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                Closed("a write failed");
            else if (n == PacketSize)
                ++chatSent;
        });
        m_chat.start(chatMs);
        connect(&m_watch, &QTimer::timeout, this, [this] {
            tcp_info info{};
            socklen_t size = sizeof info;
            // The TCP state is polled every 50 ms, because this socket is never read and would not
            // otherwise notice a close.
            if (!closedNs && ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0
                && info.tcpi_state != TCP_ESTABLISHED)
                Closed("TCP no longer established");
        });
        m_watch.start(50);
    }
    ~NoReader() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Records the time and reason and stops both timers, so neither timer reports the close again.
    void Closed(const std::string& how)
    {
        closedNs = m_run.NowNs();
        why = how;
        m_chat.stop();
        m_watch.stop();
    }

    int64_t enteredNs = 0;
    int64_t closedNs = 0;
    long long chatSent = 0;
    std::string why;

private:
    LoadRun& m_run;
    int m_fd = -1;
    QTimer m_chat;
    QTimer m_watch;
};

// One address guessing the password of one key, one entry after another.
class Guesser : public QObject {
public:
    Guesser(LoadRun& run, QString host, int port, int guesses) : m_run(run), m_host(std::move(host)), m_port(port),
                                                                 m_left(guesses) {}
    void Next()
    {
        // m_left is decremented here: guesses = 3 sends the passwords guess-2, guess-1 and
        // guess-0, and the fourth call sets done. Stop takes effect at the next guess.
        if (m_left-- <= 0 || m_stopped) {
            done = true;
            return;
        }
        // Replacing m_socket destroys the previous socket, which is why each next guess is started
        // from the event loop rather than from that socket's own handlers.
        m_socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = m_socket.get();
        // Every guess comes from the one GuesserAddress, so the server's per-address rules see
        // them together; a failed bind ends the guesser.
        if (!s->bind(QHostAddress(QString::fromLatin1(GuesserAddress)))) {
            ++unanswered;
            done = true;
            return;
        }
        m_buffer.clear();
        m_answered = false;
        connect(s, &QTcpSocket::connected, this, [this, s] {
            const Packet entry = EntryRequest(GuessTarget, "guess-" + std::to_string(m_left));
            m_fromNs = m_run.NowNs();
            s->write(reinterpret_cast<const char*>(entry.data()), PacketSize);
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            m_buffer += s->readAll();
            // Only the first whole packet on each link is taken as the answer.
            if (m_answered || m_buffer.size() < PacketSize)
                return;
            m_answered = true;
            // Outcome 1 counts as accepted and any other value as refused.
            const auto outcome = static_cast<uint8_t>(m_buffer[Field::EntryResult::Outcome]);
            answersNs.push_back(m_run.NowNs() - m_fromNs);
            (outcome == 1 ? accepted : refused) += 1;
            QTimer::singleShot(0, this, [this] { Next(); });
        });
        // A link closed before any answer counts once as unanswered, and the guesser still moves
        // on.
        connect(s, &QTcpSocket::disconnected, this, [this] {
            if (!m_answered) {
                ++unanswered;
                m_answered = true;
                QTimer::singleShot(0, this, [this] { Next(); });
            }
        });
        s->connectToHost(m_host, static_cast<quint16>(m_port));
    }
    void Stop() { m_stopped = true; }

    std::vector<int64_t> answersNs;  // from the entry request to its answer
    int accepted = 0, refused = 0, unanswered = 0;
    bool done = false;

private:
    LoadRun& m_run;
    QString m_host;
    int m_port;
    int m_left;
    bool m_stopped = false;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    bool m_answered = false;
    int64_t m_fromNs = 0;
};

// Links that connect and never send a byte.
class IdleLinks : public QObject {
public:
    IdleLinks(LoadRun& run, const QString& host, int port, int count) : m_run(run)
    {
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = s.get();
            // The index is taken before push_back and captured instead of a pointer, because the
            // vector may reallocate as links are added. A failed bind skips the link without using
            // an index.
            const size_t n = m_links.size();
            if (!raw->bind(QHostAddress(QString::fromLatin1(IdleAddress))))
                continue;
            connect(raw, &QTcpSocket::connected, this, [this, n] { m_links[n].connected = true; });
            // Incoming bytes are read and discarded so they do not pile up in the socket.
            connect(raw, &QTcpSocket::readyRead, raw, [raw] { raw->readAll(); });
            connect(raw, &QTcpSocket::disconnected, this, [this, n] {
                if (m_links[n].closedNs == 0)
                    m_links[n].closedNs = m_run.NowNs();
            });
            // Held from the moment it is asked for: the server's clock starts a little later, so
            // the time seen here is never shorter than the server's.
            m_links.push_back(Link{std::move(s), m_run.NowNs(), 0, 0});
            raw->connectToHost(host, static_cast<quint16>(port));
        }
    }
    bool AllClosed() const
    {
        return std::all_of(m_links.begin(), m_links.end(), [](const Link& l) { return l.closedNs > 0; });
    }
    std::string Report() const
    {
        std::vector<int64_t> held;
        int connected = 0;
        for (const Link& l : m_links) {
            connected += l.connected;
            // Only links that connected and were later closed give a held time, measured from
            // asking to closing.
            if (l.connected && l.closedNs > 0)
                held.push_back(l.closedNs - l.askedNs);
        }
        // After sorting, the front and back are the least and the most held times.
        std::sort(held.begin(), held.end());
        std::string line = std::to_string(m_links.size()) + " opened, " + std::to_string(connected) + " connected, "
                           + std::to_string(held.size()) + " closed by the server";
        if (!held.empty())
            line += Format(" after %.0f ms (least)", Ms(held.front())) + Format(", %.0f ms (median)", Ms(NearestRank(held, 0.5)))
                    + Format(", %.0f ms (most)", Ms(held.back()));
        return line;
    }

private:
    struct Link {
        std::unique_ptr<QTcpSocket> socket;
        int64_t askedNs = 0;
        bool connected = false;
        int64_t closedNs = 0;
    };
    LoadRun& m_run;
    std::vector<Link> m_links;
};

// ---------------------------------------------------------------- the run

LoadRun::LoadRun(Options options) : m_options(std::move(options)), m_links(std::make_unique<EpollLinks>())
{
    m_clock.start();
}

LoadRun::~LoadRun()
{
    // StopServer returns at once when no child server is running, as when an existing server was
    // used.
    StopServer();
}

void LoadRun::Log(const std::string& line) const
{
    std::printf("load: %s\n", line.c_str());
    std::fflush(stdout);
}

void LoadRun::Fail(const std::string& why)
{
    // Once finishing, later failures are ignored, so the run ends once with its first reason.
    if (m_finishing)
        return;
    Log("stopping: " + why);
    Finish();
}

void LoadRun::Start()
{
    const Options& o = m_options;
    const bool attackTableBurst = o.burstBytes > 0;
    const bool attackTableReader = o.noReader;
    // For example, 10 tables with a burst table, no no-reader table and 100 idle links give 4 × 11
    // + 100 + 64 = 208 links, and the limit asked is 272.
    const long long links = 4LL * (o.tables + attackTableBurst + attackTableReader) + o.idleLinks + 64;
    std::string said;
    if (!RaiseOpenFiles(links + 64, said)) {
        Log(said + "; needed " + std::to_string(links + 64));
        return Exit(2);
    }
    Log(said);
    // o refers to m_options, so setting accounts here is also seen through o in StartServer.
    if (o.entryTiming > 0 || o.guesser)
        m_options.accounts = true;
    // With a given port, the tool uses a server that is already running. There is no child process
    // and no pid, so the server-side figures are left out of the report.
    if (o.port > 0) {
        m_port = o.port;
        Connected();
        return;
    }
    StartServer();
}

bool LoadRun::WriteAccounts(std::string& error)
{
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return false;
    }
    // The tables' keys are hashed cheaply so that thousands enter quickly; the keys whose checks
    // are timed or guessed carry the server's own cost.
    struct Account {
        std::string key, password;
        Accounts::HashCost cost;
    };
    // The two fields are passed to crypto_pwhash_str as its ops and memory limits.
    const Accounts::HashCost cheap{1, 8192};
    std::vector<Account> all;
    if (m_options.entryTiming > 0) {
        // The server checks an unknown key against its first account, so every account here
        // costs the same.
        all.push_back({"timing-known", "right-pw", Accounts::InteractiveCost()});
        all.push_back({"timing-other", "other-pw", Accounts::InteractiveCost()});
    } else {
        all.push_back({GuessTarget, "not-guessed", Accounts::InteractiveCost()});
        // Each measured table has four seats, and two more tables' worth of seats is added; the
        // eight further keys serve the extra tables' players and the no-reader.
        const int seats = 4 * (m_options.tables + 2);
        for (int i = 0; i < seats; ++i)
            all.push_back({"load" + std::to_string(i), TablePassword, cheap});
        for (int i = 0; i < 8; ++i)
            all.push_back({"attack" + std::to_string(i), TablePassword, cheap});
    }
    m_accountsPath = m_dir.filePath(QStringLiteral("accounts"));
    QFile file(m_accountsPath);
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + m_accountsPath.toStdString();
        return false;
    }
    for (const Account& a : all) {
        char hash[crypto_pwhash_STRBYTES];
        // Each hash uses its account's own cost, and the file gets one "key hash" line per
        // account.
        if (crypto_pwhash_str(hash, a.password.data(), a.password.size(), a.cost.ops, a.cost.memory) != 0) {
            error = "out of memory for a password hash";
            return false;
        }
        file.write((a.key + " " + hash + "\n").c_str());
    }
    return true;
}

void LoadRun::StartServer()
{
    const Options& o = m_options;
    if (!m_dir.isValid())
        return Fail("no temporary folder");
    if (o.accounts) {
        std::string error;
        if (!WriteAccounts(error)) {
            Log(error);
            return Exit(1);
        }
    }
    // One server table for each measured table, plus one each for the burst and no-reader tables;
    // std::max keeps at least one.
    const int humanTables = o.tables + (o.burstBytes > 0) + (o.noReader ? 1 : 0);
    const long long links = 4LL * humanTables + o.idleLinks + 64;
    // Port 0 lets the server choose, and ServerLine reads the chosen port from the "listening"
    // line.
    QStringList args{"--port", "0", "--tables", QString::number(std::max(1, humanTables)), "--bots", "0",
                     "--bot-tables", QString::number(o.botTables), "--bot-level", QString::number(o.botLevel),
                     "--bot-threads", QString::number(o.botThreads), "--turn-seconds",
                     QString::number(o.turnSeconds), "--ready-seconds", "3", "--coins", "1000000000",
                     "--max-links", QString::number(links)};
    if (o.outputLimit > 0)
        args << "--output-limit" << QString::number(o.outputLimit);
    if (o.entryLimitMs > 0)
        args << "--entry-limit-ms" << QString::number(o.entryLimitMs);
    if (o.accounts)
        args << "--accounts" << m_accountsPath;
    // A store of the run's own: the players of one run never meet those of another.
    args << "--store" << m_dir.filePath(QStringLiteral("players.db"));
    args << o.serverArgs;
    Log("starting " + o.serverPath.toStdString() + " " + args.join(QLatin1Char(' ')).toStdString());
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error goes to a file so that the finished handler can quote the server's own
    // message on an early exit.
    m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.err")));
    connect(&m_server, &QProcess::readyReadStandardOutput, this, [this] { ServerOutput(); });
    // An exit while finishing comes from StopServer and is ignored; any other exit fails the run.
    connect(&m_server, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        if (m_finishing)
            return;
        QFile err(m_dir.filePath(QStringLiteral("server.err")));
        const QByteArray said = err.open(QIODevice::ReadOnly) ? err.readAll().trimmed() : QByteArray();
        Fail("the server ended with code " + std::to_string(code) + (said.isEmpty() ? "" : ": " + said.toStdString()));
    });
    if (!o.serverLog.isEmpty()) {
        m_serverLog.setFileName(o.serverLog);
        if (!m_serverLog.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Log("cannot write the server's log to " + o.serverLog.toStdString());
    }
    m_server.start(o.serverPath, args);
    if (!m_server.waitForStarted(10000)) {
        Log("cannot start " + o.serverPath.toStdString());
        return Exit(1);
    }
    m_serverPid = m_server.processId();
    // The overall time limit exists only when the tool starts the server itself.
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { Fail("time is up"); });
    m_limit.start(m_options.limitSeconds * 1000);
}

void LoadRun::ServerOutput()
{
    const QByteArray bytes = m_server.readAllStandardOutput();
    if (m_serverLog.isOpen())
        m_serverLog.write(bytes);
    // Output can end mid-line: complete lines go to ServerLine and the tail stays in
    // m_serverPartial, so "ab\ncd" gives the line "ab" and keeps "cd".
    m_serverPartial += bytes;
    qsizetype from = 0;
    for (qsizetype nl; (nl = m_serverPartial.indexOf('\n', from)) >= 0; from = nl + 1)
        ServerLine(std::string(m_serverPartial.constData() + from, static_cast<size_t>(nl - from)));
    m_serverPartial.remove(0, from);
}

void LoadRun::ServerLine(const std::string& line)
{
    static const QRegularExpression listening(QStringLiteral("^quellor-server listening on \\S+:(\\d+)"));
    static const QRegularExpression moreDropped(QStringLiteral("\\((\\d+) more dropped since the last line\\)"));
    static const QRegularExpression leftOut(QStringLiteral("^link \\d+: (\\d+) more chat lines dropped"));
    static const QRegularExpression moreRefused(QStringLiteral("\\(and (\\d+) more since the last line\\)"));
    static const QRegularExpression refusedLeftOut(QStringLiteral("^address \\S+: (\\d+) more entries refused at once"));
    const QString text = QString::fromStdString(line);
    // Until the port is known only the listening line matters; it also takes the baseline memory
    // sample and starts the clients.
    if (m_port == 0) {
        if (const auto m = listening.match(text); m.hasMatch()) {
            m_port = m.captured(1).toInt();
            m_before = SampleProcess(static_cast<pid_t>(m_serverPid));
            Connected();
        }
        return;
    }
    if (line.rfind("turn latency:", 0) == 0) {
        m_serverLatency = line;
    } else if (line.find(" won by ") != std::string::npos) {
        ++m_roundsOnServer;
    } else if (line.find("chat line of seat") != std::string::npos && line.find("dropped") != std::string::npos) {
        // A drop line counts itself, plus the N from "(N more dropped ...)" when present.
        ++m_chatDropped;
        if (const auto m = moreDropped.match(text); m.hasMatch())
            m_chatDropped += m.captured(1).toInt();
    } else if (const auto m = leftOut.match(text); m.hasMatch()) {
        m_chatDropped += m.captured(1).toInt();
    } else if (const auto summary = refusedLeftOut.match(text); summary.hasMatch()) {
        m_refusedAtOnce += summary.captured(1).toInt();
    } else if (line.find("refused at once") != std::string::npos) {
        // One line stands for a second's refusals: the rest are counted on it or in a summary.
        ++m_refusedAtOnce;
        if (const auto more = moreRefused.match(text); more.hasMatch())
            m_refusedAtOnce += more.captured(1).toInt();
    } else if (line.find("no entry request within") != std::string::npos) {
        ++m_closedLate;
    } else if (line.find("its unsent output passed") != std::string::npos) {
        ++m_closedOverBound;
    }
}

void LoadRun::Connected()
{
    Log("server on " + m_options.host.toStdString() + ":" + std::to_string(m_port)
        + (m_serverPid ? " (process " + std::to_string(m_serverPid) + ")" : ""));
    connect(&m_sampler, &QTimer::timeout, this, [this] { Sample(); });
    m_sampler.start(SampleMs);
    // Entry timing runs alone: no tables are entered.
    if (m_options.entryTiming > 0)
        return RunEntryTiming();
    for (int i = 0; i < 4 * m_options.tables; ++i)
        m_clients.push_back(std::make_unique<Client>(*this, *m_links, "load" + std::to_string(i), TablePassword,
                                                     m_options.rounds, &m_latencies));
    ConnectMore();
}

void LoadRun::ConnectMore()
{
    // A sliding window: at most EntriesInFlight links are connecting or awaiting an entry answer,
    // and each accepted entry frees one slot through Entered.
    while (m_inFlight < EntriesInFlight && m_nextToConnect < m_clients.size()) {
        m_clients[m_nextToConnect++]->Connect(m_options.host, m_port);
        ++m_inFlight;
    }
}

void LoadRun::Entered(bool accepted)
{
    if (!accepted)
        return Fail("an entry of a scripted player was refused");
    --m_inFlight;
    ConnectMore();
    // The extra loads start once, when the last measured player has entered.
    if (++m_entered == m_clients.size() && !m_attackersStarted) {
        m_attackersStarted = true;
        Log("all " + std::to_string(m_entered) + " scripted players entered after "
            + Format("%.1f s", Ms(NowNs()) / 1000));
        StartAttackers();
    }
}

void LoadRun::TableFilled()
{
    // Each measured player reports its table full once, so the count reaches the number of clients
    // only when every table is full. The server and self samples taken then start the play
    // measurement.
    if (++m_full == m_clients.size() && m_playFromNs == 0) {
        m_playFromNs = NowNs();
        m_atPlay = SampleProcess(static_cast<pid_t>(m_serverPid));
        m_selfAtPlay = SampleProcess(::getpid());
        Log("every table is full; play begins");
    }
}

void LoadRun::RoundsDone()
{
    // Finished rounds are counted per player in the same way, and only the last player's report
    // goes on.
    if (m_finishing || ++m_done < m_clients.size())
        return;
    m_tablesDoneNs = NowNs();
    m_playToNs = m_tablesDoneNs;
    m_cpuAtDone = SampleProcess(static_cast<pid_t>(m_serverPid));
    m_selfAtDone = SampleProcess(::getpid());
    m_loadAverage = LoadAverage();
    Log(Format("every table played its rounds after %.1f s of play", Ms(m_playToNs - m_playFromNs) / 1000));
    // The attackers may still be at it: they get a while longer to meet the server's bounds.
    auto* wait = new QTimer(this);
    connect(wait, &QTimer::timeout, this, [this, wait] {
        // Checked every 100 ms. The wait ends after attackWaitSeconds, with the limit computed in
        // 64 bits so large values do not overflow int.
        if (AttackersSettled() || NowNs() - m_tablesDoneNs > int64_t{m_options.attackWaitSeconds} * 1000000000) {
            wait->stop();
            Finish();
        }
    });
    wait->start(100);
}

bool LoadRun::AttackersSettled() const
{
    // The burst is settled when its link is lost, or when it was both sent and fully taken by the
    // kernel.
    if (m_burst && m_burst->lostNs == 0 && (m_burst->burstFromNs == 0 || m_burst->burstDoneNs == 0))
        return false;
    if (m_noReader && m_noReader->closedNs == 0)
        return false;
    if (m_idle && !m_idle->AllClosed())
        return false;
    // A load that was never started counts as settled.
    return !m_guesser || m_guesser->done;
}

void LoadRun::StartAttackers()
{
    const Options& o = m_options;
    int key = 0;
    auto companion = [this, &key]() {
        // These players ask for a million rounds so they keep playing, and they pass no latency
        // vector, so they are unmeasured and never report to the run. key advances through the
        // reference on each call.
        auto c = std::make_unique<Client>(*this, *m_links, "attack" + std::to_string(key++), TablePassword, 1000000,
                                          nullptr);
        return c;
    };
    // Seats are taken in the order the entries arrive: each attacker's table fills before the next.
    int delayMs = 0;
    if (o.burstBytes > 0) {
        m_burst = companion();
        m_burst->burstWhenFull = o.burstBytes;
        // The burst player connects first and its three tablemates 300 ms later. Seats go in
        // arrival order, so the burst player enters before them and they fill its table.
        m_burst->Connect(o.host, m_port);
        for (int i = 0; i < 3; ++i)
            m_companions.push_back(companion());
        QTimer::singleShot(300, this, [this] {
            for (size_t i = 0; i < 3; ++i)
                m_companions[i]->Connect(m_options.host, m_port);
        });
        // The no-reader's table then starts a second later, after the burst table.
        delayMs = 1000;
    }
    if (o.noReader) {
        QTimer::singleShot(delayMs, this, [this] {
            // Created from the event loop after the delay, using the last of the eight extra keys.
            m_noReader = std::make_unique<NoReader>(*this, m_port, "attack" + std::to_string(7), TablePassword,
                                                    m_options.chatMs);
        });
        const size_t first = m_companions.size();
        for (int i = 0; i < 3; ++i)
            m_companions.push_back(companion());
        // first indexes this table's three players, placed after any burst tablemates in
        // m_companions.
        QTimer::singleShot(delayMs + 300, this, [this, first] {
            for (size_t i = first; i < first + 3; ++i) {
                m_companions[i]->Connect(m_options.host, m_port);
                m_companions[i]->ChatEvery(m_options.chatMs);
            }
        });
    }
    if (o.guesser) {
        m_guesser = std::make_unique<Guesser>(*this, o.host, m_port, o.guesses);
        // Each later guess starts after the previous one is answered or closed.
        m_guesser->Next();
    }
    if (o.idleLinks > 0)
        m_idle = std::make_unique<IdleLinks>(*this, o.host, m_port, o.idleLinks);
}

void LoadRun::Sample()
{
    if (!m_serverPid)
        return;
    const ProcessSample s = SampleProcess(static_cast<pid_t>(m_serverPid));
    // A failed sample leaves the previous one in m_last.
    if (!s.ok)
        return;
    m_last = s;
    m_rssMaxKb = std::max(m_rssMaxKb, s.rssKb);
}

void LoadRun::Finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    // A run that ends early reports play up to now.
    if (m_playToNs == 0)
        m_playToNs = NowNs();
    m_limit.stop();
    Sample();
    for (auto& c : m_clients)
        c->Stop();
    for (auto& c : m_companions)
        c->Stop();
    if (m_burst)
        m_burst->Stop();
    if (m_guesser)
        m_guesser->Stop();
    // Without a running server there is no latency to ask for, so the report comes at once.
    if (m_server.state() != QProcess::Running) {
        Report();
        return Exit(m_exitCode);
    }
    // The request goes to the server's standard input; ServerLine stores the answer in
    // m_serverLatency.
    m_server.write("latency\n");
    // The answer comes on the server's output; it is read as it comes.
    auto waited = std::make_shared<int>(0);
    auto* poll = new QTimer(this);
    // Checked every 50 ms; after 100 checks, about five seconds, the report goes on without an
    // answer.
    connect(poll, &QTimer::timeout, this, [this, poll, waited] {
        const bool in = !m_serverLatency.empty() && m_serverLatency.find("latency:") != std::string::npos;
        if (!in && ++*waited < 100)
            return;
        poll->stop();
        Report();
        StopServer();
        Exit(m_exitCode);
    });
    // Cleared before the event loop can read any reply, so only a line that follows the request
    // counts.
    m_serverLatency.clear();
    poll->start(50);
}

void LoadRun::Report()
{
    const Options& o = m_options;
    if (o.entryTiming > 0) {
        std::vector<int64_t> unknown, wrong;
        for (const Timed& t : m_timed)
            (t.unknownKey ? unknown : wrong).push_back(t.ns);
        std::sort(unknown.begin(), unknown.end());
        std::sort(wrong.begin(), wrong.end());
        // The ratio of unknown-key to wrong-password medians is 0 when the wrong-password median
        // is zero.
        const int64_t mu = NearestRank(unknown, 0.5), mw = NearestRank(wrong, 0.5);
        Log("entry timing: unknown key median " + Median(unknown) + " of " + std::to_string(unknown.size())
            + ", wrong password median " + Median(wrong) + " of " + std::to_string(wrong.size())
            + Format(", ratio %.3f", mw > 0 ? static_cast<double>(mu) / static_cast<double>(mw) : 0.0));
        // Success only if every asked entry was answered, 2 × entryTiming in all.
        m_exitCode = static_cast<int>(unknown.size() + wrong.size()) == 2 * o.entryTiming ? 0 : 1;
        return;
    }
    std::map<std::string, int> tables;  // table name: its players with every round played
    int sent = 0, answered = 0, refused = 0, timedOut = 0;
    for (const auto& c : m_clients) {
        // All four players of a table share a name, so the map counts each table's finished
        // players, and a table is complete at 4.
        tables[c->TableName()] += c->seat.Done();
        sent += c->seat.turnsSent;
        answered += c->seat.turnsAnswered;
        refused += c->seat.turnsRefused;
        timedOut += c->seat.turnsTimedOut;
    }
    int complete = 0;
    std::string rounds;
    for (const auto& [name, done] : tables)
        complete += done == 4;
    std::map<int, int> roundsSeen;
    for (const auto& c : m_clients)
        ++roundsSeen[c->seat.RoundsComplete()];
    for (const auto& [r, n] : roundsSeen)
        rounds += (rounds.empty() ? "" : ", ") + std::to_string(n / 4) + " table(s) with " + std::to_string(r);
    // Exactly o.tables distinct table names are also required, so players split across mixed
    // tables count against the run.
    const bool allComplete = complete == o.tables && static_cast<int>(tables.size()) == o.tables;
    m_exitCode = allComplete ? 0 : 1;
    Log("tables with every round complete: " + std::to_string(complete) + " of " + std::to_string(o.tables) + " ("
        + std::to_string(o.rounds) + " round(s) asked; rounds seen: " + rounds + ")");
    Log("turns: " + std::to_string(sent) + " sent, " + std::to_string(answered) + " answered as sent, "
        + std::to_string(refused) + " refused, " + std::to_string(timedOut) + " played by the server on time-out");
    Log("client turn latency: " + Percentiles(m_latencies));
    if (m_serverPid) {
        Log("server " + (m_serverLatency.empty() ? std::string("turn latency: not answered") : m_serverLatency));
        const double seconds = static_cast<double>(m_playToNs - m_playFromNs) / 1e9;
        // Ticks from the full-table sample to the done sample, or to the last sample if the rounds
        // never finished.
        const long long ticks = (m_cpuAtDone.ok ? m_cpuAtDone : m_last).cpuTicks - m_atPlay.cpuTicks;
        Log("server memory: " + std::to_string(m_before.rssKb) + " kB listening, " + std::to_string(m_atPlay.rssKb)
            + " kB with every table seated, " + std::to_string(m_last.rssKb) + " kB at the end; largest resident "
            + std::to_string(std::max(m_rssMaxKb, m_last.hwmKb)) + " kB (VmHWM)");
        // Percent of one core is ticks ÷ ticks per second ÷ seconds × 100; for example, 150 ticks
        // at 100 per second over 3 s gives 50 %.
        Log(Format("server CPU: %.1f %% of one core", seconds > 0 ? 100.0 * static_cast<double>(ticks)
                                                                        / static_cast<double>(TicksPerSecond()) / seconds
                                                                  : 0.0)
            + Format(" over %.1f s of play", seconds) + "; rounds won on the server: " + std::to_string(m_roundsOnServer));
        const ProcessSample& end = m_cpuAtDone.ok ? m_cpuAtDone : m_last;
        Log(Format("server's main thread waited for a CPU %.1f s", static_cast<double>(end.waitNs - m_atPlay.waitNs) / 1e9)
            + Format(" of the %.1f s of play (ready to run, others running)", seconds));
    }
    if (m_selfAtDone.ok) {
        const double seconds = static_cast<double>(m_playToNs - m_playFromNs) / 1e9;
        const double ticks = static_cast<double>(m_selfAtDone.cpuTicks - m_selfAtPlay.cpuTicks);
        Log(Format("this tool's CPU: %.1f %% of one core", seconds > 0 ? 100.0 * ticks / static_cast<double>(TicksPerSecond()) / seconds : 0.0)
            + "; the machine's load average at the end of play: " + m_loadAverage);
    }
    if (m_burst) {
        const Client& b = *m_burst;
        std::string line = "burst: " + std::to_string(b.burstPackets) + " chat packets ("
                           + std::to_string(b.burstPackets * PacketSize) + " bytes)";
        line += b.burstFromNs == 0 ? " never sent (its table did not fill)"
                : b.burstDoneNs > 0 ? Format(", all taken by the server in %.0f ms", Ms(b.burstDoneNs - b.burstFromNs))
                                    : ", not all taken by the server";
        line += b.lostNs > 0 ? Format("; the link was closed %.0f ms after the burst began", Ms(b.lostNs - b.burstFromNs))
                             : "; the link stayed open";
        line += "; its table played " + std::to_string(b.seat.RoundsComplete()) + " round(s)";
        if (m_serverPid)
            line += "; chat lines the server dropped for their rate: " + std::to_string(m_chatDropped);
        Log(line);
    }
    if (m_noReader) {
        const NoReader& n = *m_noReader;
        std::string line = "no-reader: ";
        line += n.closedNs > 0 ? Format("closed %.0f ms after its entry (", Ms(n.closedNs - n.enteredNs)) + n.why + ")"
                               : "still open at the end" + (n.why.empty() ? std::string() : " (" + n.why + ")");
        line += "; it sent " + std::to_string(n.chatSent) + " chat lines";
        if (m_serverPid)
            line += "; links the server closed for unsent output: " + std::to_string(m_closedOverBound);
        int played = 0;
        for (const auto& c : m_companions)
            played = std::max(played, c->seat.RoundsComplete());
        Log(line + "; rounds at its table: " + std::to_string(played));
    }
    if (m_idle) {
        Log("idle links: " + m_idle->Report()
            + (m_serverPid ? "; closed for want of an entry on the server: " + std::to_string(m_closedLate) : ""));
    }
    if (m_guesser) {
        const Guesser& g = *m_guesser;
        std::string line = "guesser: " + std::to_string(g.answersNs.size()) + " guesses answered, "
                           + std::to_string(g.refused) + " refused, " + std::to_string(g.accepted) + " accepted, "
                           + std::to_string(g.unanswered) + " closed unanswered";
        // With more than five answers, the first five and the rest get separate medians, so a
        // change in answer time after the first guesses shows.
        if (g.answersNs.size() > 5) {
            const std::vector<int64_t> first(g.answersNs.begin(), g.answersNs.begin() + 5);
            const std::vector<int64_t> rest(g.answersNs.begin() + 5, g.answersNs.end());
            line += "; answer median of the first 5 " + Median(first) + ", of the rest " + Median(rest);
        }
        if (m_serverPid)
            line += "; refused at once by the server: " + std::to_string(m_refusedAtOnce);
        Log(line);
    }
    Log(allComplete ? "result: every table played every round" : "result: some tables did not play every round");
}

void LoadRun::StopServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Dropping the connections first keeps the finished handler from reporting this stop as a
    // failure.
    m_server.disconnect(this);
    m_server.terminate();
    // The server gets terminate and 5 s to end, then kill and 3 s more.
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}

void LoadRun::Exit(int code)
{
    m_exitCode = code;
    // Posted to the event loop, so the exit takes effect even when asked before the loop runs, as
    // from Start.
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

// ---------------------------------------------------------------- entry timing

void LoadRun::RunEntryTiming()
{
    Log("timing " + std::to_string(m_options.entryTiming) + " entries with an unknown key and as many with a "
        "wrong password, one at a time, each from an address of its own");
    TimeNextEntry();
}

void LoadRun::TimeNextEntry()
{
    if (m_finishing)
        return;
    const int n = m_timingNext++;
    // Even n times an unknown key and odd n a wrong password for a known key; after 2 ×
    // entryTiming entries the run finishes.
    if (n >= 2 * m_options.entryTiming)
        return Finish();
    // The socket, buffer and start time are shared by the lambdas, which keep them alive while
    // connected.
    auto socket = std::make_shared<QTcpSocket>();
    auto buffer = std::make_shared<QByteArray>();
    auto from = std::make_shared<int64_t>(0);
    const bool unknownKey = n % 2 == 0;
    // Each entry comes from its own address, so the server's per-address failure count never
    // reaches its limit.
    if (!socket->bind(QHostAddress(TimingAddress(n))))
        return Fail("cannot bind to " + TimingAddress(n).toStdString());
    connect(socket.get(), &QTcpSocket::connected, this, [this, socket, from, unknownKey] {
        const Packet entry = EntryRequest(unknownKey ? "timing-nobody" : "timing-known", "wrong-pw");
        *from = NowNs();
        socket->write(reinterpret_cast<const char*>(entry.data()), PacketSize);
    });
    connect(socket.get(), &QTcpSocket::readyRead, this, [this, socket, buffer, from, unknownKey] {
        *buffer += socket->readAll();
        // from is zero before the request and after the answer, so only one answer per entry is
        // recorded.
        if (buffer->size() < PacketSize || *from == 0)
            return;
        m_timed.push_back({unknownKey, NowNs() - *from});
        *from = 0;
        // The run's handlers are dropped before abort, so the close it causes does not reach the
        // disconnected check; the next entry starts from the event loop.
        socket->disconnect(this);
        socket->abort();
        QTimer::singleShot(0, this, [this, socket] { TimeNextEntry(); });
    });
    connect(socket.get(), &QTcpSocket::disconnected, this, [this, socket, from] {
        // A close before any answer fails the run.
        if (*from != 0)
            Fail("an entry was closed without an answer");
    });
    socket->connectToHost(m_options.host, static_cast<quint16>(m_port));
}

}  // namespace Load
