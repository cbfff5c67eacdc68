// The load tool against the real server, one attacker at a time at a small scale: each attack
// meets the server's bound for it while a table of scripted players beside it plays its round.
// The tool starts and stops the server itself; its report is what is checked.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct Report {
    int exitCode = -1;
    QString text;

    // The first number captured by `pattern` in the report, or -1.
    long long Number(const QString& pattern) const
    {
        const auto m = QRegularExpression(pattern).match(text);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    }
    bool Shows(const QString& part) const { return text.contains(part); }
};

// One table of scripted players, quick turns, plus the attacker's options.
Report RunLoad(const QStringList& attacker)
{
    QProcess load;
    load.setProcessChannelMode(QProcess::MergedChannels);
    const QString bin = QStringLiteral(QUELLOR_BIN_DIR);
    load.start(bin + QStringLiteral("/quellor-load"),
               QStringList{"--server", bin + QStringLiteral("/quellor-server"), "--tables", "1", "--rounds", "1",
                           "--pace-ms", "10", "--limit-seconds", "40", "--attack-wait-s", "15"}
                   + attacker);
    Report r;
    if (!load.waitForStarted(5000))
        return r;
    if (!load.waitForFinished(60000)) {
        load.kill();
        load.waitForFinished(3000);
    }
    r.text = QString::fromUtf8(load.readAll());
    r.exitCode = load.exitStatus() == QProcess::NormalExit ? load.exitCode() : -1;
    return r;
}

// The scripted table beside the attacker played its round, every turn as its player sent it.
void ExpectTablePlayed(const Report& r)
{
    EXPECT_EQ(r.exitCode, 0) << r.text.toStdString();
    EXPECT_TRUE(r.Shows("tables with every round complete: 1 of 1")) << r.text.toStdString();
    EXPECT_TRUE(r.Shows(" 0 refused, 0 played by the server on time-out")) << r.text.toStdString();
    EXPECT_GT(r.Number("client turn latency: (\\d+) turns"), 20) << r.text.toStdString();
    EXPECT_GT(r.Number("server turn latency: (\\d+) turns"), 20) << r.text.toStdString();
}

}  // namespace

TEST(LoadProcess, AChatBurstIsDroppedBeyondTheRateWhileTheTablesPlay)
{
    const Report r = RunLoad({"--burst", "1MiB"});
    ExpectTablePlayed(r);
    // 3855 lines in one go; five in any five seconds pass.
    EXPECT_TRUE(r.Shows("burst: 3855 chat packets (1048560 bytes), all taken by the server")) << r.text.toStdString();
    EXPECT_GE(r.Number("chat lines the server dropped for their rate: (\\d+)"), 3855 - 10) << r.text.toStdString();
}

TEST(LoadProcess, IdleLinksAreClosedAtTheEntryDeadline)
{
    const Report r = RunLoad({"--idle-links", "4", "--entry-limit-ms", "1000"});
    ExpectTablePlayed(r);
    EXPECT_TRUE(r.Shows("idle links: 4 opened, 4 connected, 4 closed by the server")) << r.text.toStdString();
    // Not before the deadline: the tool counts from before the server saw the link.
    EXPECT_GE(r.Number("closed by the server after (\\d+) ms \\(least\\)"), 1000) << r.text.toStdString();
    EXPECT_EQ(r.Number("closed for want of an entry on the server: (\\d+)"), 4) << r.text.toStdString();
}

TEST(LoadProcess, GuessesBeyondTheLimitAreRefusedAtOnce)
{
    const Report r = RunLoad({"--guesser", "--guesses", "9"});
    ExpectTablePlayed(r);
    EXPECT_TRUE(r.Shows("guesser: 9 guesses answered, 9 refused, 0 accepted, 0 closed unanswered"))
        << r.text.toStdString();
    // Five failures from one address are checked; the rest are refused without a check.
    EXPECT_EQ(r.Number("refused at once by the server: (\\d+)"), 4) << r.text.toStdString();
}

TEST(LoadProcess, ALinkThatNeverReadsIsClosedPastItsOutputBound)
{
    // Its table chats as fast as the server is told to let it, so that what it owes the link
    // passes the kernel's buffers and then the bound quickly.
    const Report r = RunLoad({"--no-reader", "--chat-ms", "1", "--output-limit", "65536", "--server-arg",
                              "--chat-lines", "--server-arg", "100000", "--server-arg", "--chat-window-ms",
                              "--server-arg", "1"});
    ExpectTablePlayed(r);
    EXPECT_TRUE(r.Shows("no-reader: closed")) << r.text.toStdString();
    EXPECT_EQ(r.Number("links the server closed for unsent output: (\\d+)"), 1) << r.text.toStdString();
}
