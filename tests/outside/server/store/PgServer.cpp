/*
 * Starts a private PostgreSQL server for tests. A template cluster is made once with initdb under
 * a file lock. Each PgServer copies that template into its own temporary folder with cp -a,
 * launches postgres on a probed free port, and waits for the ready message in the merged output.
 * Every child goes through BecomePostgresUser, which under root drops to the nobody account,
 * forces the C locale and asks the kernel for SIGINT when the parent dies; HandOver gives that
 * account the folders those children write. Start must come before CreateDatabase and Url, which
 * use the port Start chose.
 */
#include "PgServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef QUELLOR_PG_BIN
// Folder holding initdb and postgres when the build does not define one; Bin joins it with a
// program name.
#define QUELLOR_PG_BIN "/usr/lib/postgresql/15/bin"
#endif

namespace StoreTest {

namespace {

// Superuser name given to initdb; CreateDatabase logs in with it and every Url carries it.
const char* const User = "quellor";

// The account children switch to. drop is true only when the effective uid is 0 and a nobody entry
// exists, so root without such an entry leaves children running as root.
struct Identity {
    bool drop = false;  // running as root: become nobody
    uid_t uid = 0;
    gid_t gid = 0;
};

// Computed once per process by a function-local static, so getpwnam runs at most once; a non-root
// process gets the default Identity with drop false.
const Identity& PostgresIdentity()
{
    static const Identity identity = [] {
        Identity id;
        if (::geteuid() != 0)
            return id;
        if (const passwd* pw = ::getpwnam("nobody")) {
            id.drop = true;
            id.uid = pw->pw_uid;
            id.gid = pw->pw_gid;
        }
        return id;
    }();
    return identity;
}

// Between fork and exec: only system calls here.
void BecomePostgresUser(QProcess& process)
{
    // Read here in the parent and copied into the lambda, so getpwnam is never called in the child
    // between fork and exec.
    const Identity identity = PostgresIdentity();
    process.setChildProcessModifier([identity] {
        if (identity.drop) {
            // Groups first, then group, then user, because after setuid gives up root the other
            // two calls would fail; any failure exits at once so the program never runs with a
            // partial identity.
            if (::setgroups(0, nullptr) != 0 || ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0)
                ::_exit(126);
        }
        // Set after the change of user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGINT);
    });
    // The C locale keeps server messages in English, so the text searches in Start, such as ready
    // to accept connections and could not bind, find their words.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.insert("LANG", "C");
    process.setProcessEnvironment(env);
    // Merged channels put whatever the child writes on either stream into readAll, which Start and
    // RunAsPostgresUser read.
    process.setProcessChannelMode(QProcess::MergedChannels);
}

// Under root, gives path to nobody so initdb and postgres can write there; otherwise nothing
// changes and the result is true. False only when chown fails.
bool HandOver(const QString& path)
{
    const Identity identity = PostgresIdentity();
    if (!identity.drop)
        return true;
    return ::chown(QFile::encodeName(path).constData(), identity.uid, identity.gid) == 0;
}

// Listening on port 0 makes the kernel pick an unused port; the probe frees it on return, and 0
// means no port could be had. Another process may take the port before postgres binds it, which
// Start retries.
int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString Bin(const char* program) { return QString(QUELLOR_PG_BIN) + "/" + program; }

// The template cluster: made once per build tree, copied by every server.
bool Template(QString& path, std::string& error)
{
    // QUELLOR_STORE_TEST_CACHE comes from the build; the template counts as made once PG_VERSION
    // exists in its cluster subfolder.
    const QString root = QString(QUELLOR_STORE_TEST_CACHE);
    path = root + "/cluster";
    QDir().mkpath(root);
    const QString lockPath = root + "/lock";
    // flock on this file serialises test processes: one builds the template while the others
    // block, then find PG_VERSION.
    const int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) {
        error = "cannot open " + lockPath.toStdString();
        return false;
    }
    ::flock(lock, LOCK_EX);
    // Checked only after the lock is held, so a process that waited sees the template another
    // finished.
    bool ok = QFile::exists(path + "/PG_VERSION");
    if (!ok) {
        // initdb writes into a scratch folder that is renamed into place only on success, so path
        // never holds a half-made cluster; leftovers of an earlier failed build are removed first.
        const QString building = root + "/building";
        QDir(building).removeRecursively();
        QDir().mkpath(building);
        // The chain stops at the first false. initdb runs with trust authentication, UTF8 and the
        // C locale, --no-sync skips flushing to disk, and the run is limited to 120000 ms.
        ok = HandOver(building) && HandOver(root) &&
             RunAsPostgresUser(Bin("initdb"),
                               {"-D", building + "/data", "-U", User, "-A", "trust", "-E", "UTF8", "--locale=C",
                                "--no-sync"},
                               120000, error) &&
             QDir().rename(building + "/data", path);
        // Removed whether initdb succeeded or not; after a successful rename only the empty
        // scratch folder is left.
        QDir(building).removeRecursively();
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

}  // namespace

// On success output holds the program's merged output. On failure that output gets a prefix naming
// the program and the cause: no start within 10 s, running past timeoutMs (then it is killed and
// waited for up to 5 s), a crash, or a non-zero exit code.
bool RunAsPostgresUser(const QString& program, const QStringList& arguments, int timeoutMs, std::string& output)
{
    QProcess process;
    BecomePostgresUser(process);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        output = program.toStdString() + " does not start: " + process.errorString().toStdString();
        return false;
    }
    const bool finished = process.waitForFinished(timeoutMs);
    output = process.readAll().toStdString();
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        output = program.toStdString() + " took too long: " + output;
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        output = program.toStdString() + " failed: " + output;
        return false;
    }
    return true;
}

PgServer::PgServer() : PgServer(Options{}) {}

PgServer::PgServer(Options options) : m_options(options) {}

// The server is stopped first; m_dir's temporary folder is then removed by its own destructor.
PgServer::~PgServer() { Stop(); }

// Copies the template to m_dir/data in a new temporary folder; m_made is set only after full
// success, so a failed attempt is repeated by the next Start.
bool PgServer::MakeCluster(std::string& error)
{
    QString cluster;
    if (!Template(cluster, error))
        return false;
    // Qt replaces XXXXXX with a unique string, so parallel test processes never share a folder.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quellor-pg-XXXXXX");
    if (!m_dir->isValid() || !HandOver(m_dir->path())) {
        error = "cannot make a folder for PostgreSQL";
        return false;
    }
    // cp -a keeps the owner when root runs it, and the modes PostgreSQL insists on.
    std::string output;
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start("cp", {"-a", cluster, m_dir->path() + "/data"});
    // exitCode is read only once the copy has finished within 60 s; a copy that times out reports
    // whatever output it gave so far.
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0) {
        error = "cannot copy the template cluster: " + copy.readAll().toStdString();
        return false;
    }
    m_made = true;
    return true;
}

bool PgServer::Start(std::string& error)
{
    if (Running())
        return true;
    if (!m_made && !MakeCluster(error))
        return false;
    // A port taken between the probe and the server's start: try another, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first attempt reuses the port of an earlier Start, so a restarted server keeps the
        // same Url; later attempts probe a new port.
        if (m_port == 0 || attempt > 0)
            m_port = FreePort();
        m_server = std::make_unique<QProcess>();
        BecomePostgresUser(*m_server);
        const QString dir = m_dir->path();
        // -k puts the Unix socket in the temporary folder and -h limits TCP to loopback.
        QStringList args = {"-D", dir + "/data", "-k", dir, "-h", "127.0.0.1", "-p", QString::number(m_port),
                            "-c", "max_connections=40", "-c", "shared_buffers=16MB"};
        // Turning off fsync and full-page writes speeds up writing but can lose data if the
        // machine crashes, which is acceptable for a throwaway cluster.
        if (!m_options.durable)
            args << "-c" << "fsync=off" << "-c" << "full_page_writes=off";
        m_server->start(Bin("postgres"), args);
        if (!m_server->waitForStarted(10000)) {
            error = "postgres does not start: " + m_server->errorString().toStdString();
            return false;
        }
        // Cleared on each attempt so a bind failure from an earlier attempt is not taken for the
        // current one.
        m_log.clear();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls output in 100 ms slices for up to 30 s, and stops early if postgres exits, for
        // example because the port was taken.
        while (std::chrono::steady_clock::now() < deadline && m_server->state() == QProcess::Running) {
            m_server->waitForReadyRead(100);
            m_log += m_server->readAll().toStdString();
            if (m_log.find("ready to accept connections") != std::string::npos)
                return true;
        }
        // The last output is read before Stop drops the process, so the error can show why the
        // start failed.
        m_log += m_server->readAll().toStdString();
        Stop();
        // Only a bind failure is worth trying another port; any other failure, or a third bind
        // failure, ends the loop.
        if (m_log.find("could not bind") == std::string::npos && m_log.find("in use") == std::string::npos)
            break;
    }
    error = "postgres did not become ready: " + m_log;
    return false;
}

// Escalates: a 20 s wait after SIGINT, then SIGQUIT (immediate shutdown) with 5 s, then a kill
// with 5 s. m_server is reset in every case, so Stop may run again, for example from the
// destructor.
void PgServer::Stop()
{
    if (!m_server)
        return;
    if (m_server->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_server->processId()), SIGINT);  // fast shutdown
        if (!m_server->waitForFinished(20000)) {
            ::kill(static_cast<pid_t>(m_server->processId()), SIGQUIT);
            if (!m_server->waitForFinished(5000)) {
                m_server->kill();
                m_server->waitForFinished(5000);
            }
        }
    }
    m_server.reset();
}

bool PgServer::Running() const { return m_server && m_server->state() == QProcess::Running; }

bool PgServer::CreateDatabase(const std::string& name, std::string& error)
{
    // Each call gets its own Qt connection name, since addDatabase with a name already in use
    // replaces that connection; atomic so threads can call it at once.
    static std::atomic<int> connections{0};
    const QString connection = QString("pg-admin-%1").arg(++connections);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
        db.setHostName("127.0.0.1");
        db.setPort(m_port);
        db.setUserName(User);
        // Connects to the postgres database because the new one does not exist yet.
        db.setDatabaseName("postgres");
        if (!db.open()) {
            error = db.lastError().text().toStdString();
        } else {
            QSqlQuery q(db);
            ok = q.exec(QString("CREATE DATABASE \"%1\"").arg(QString::fromStdString(name)));
            if (!ok)
                error = q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

std::string PgServer::Url(const std::string& database) const
{
    return std::string("postgresql://") + User + "@127.0.0.1:" + std::to_string(m_port) + "/" + database;
}

}  // namespace StoreTest
