#pragma once
// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, listening on
// 127.0.0.1 at a free port and on a Unix socket in that folder, stopped when the object goes
// (also when the test fails), and stopped by the kernel when the test process dies (the
// server's parent-death signal is a fast shutdown).
//
// PostgreSQL refuses to run as root. Under root (CI containers) initdb and the server run as
// the unprivileged user "nobody": the child process drops its groups, group and user before it
// starts the program, and the folders it writes are handed to that user. Run as anyone else,
// they run as that user.
//
// initdb takes seconds, so the first test process makes a template cluster once, under a file
// lock, in the build tree, and every server copies it.
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace StoreTest {

class PgServer {
public:
    struct Options {
        bool durable = false;  // fsync on (the benchmark); tests run without it
    };
    PgServer();
    explicit PgServer(Options options);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Makes the cluster on the first call, then starts the server (again) on the same port.
    bool Start(std::string& error);
    // Fast shutdown; waits for the server to be gone. Safe to call when it is not running.
    void Stop();
    bool Running() const;

    // A new empty database; false with the reason.
    bool CreateDatabase(const std::string& name, std::string& error);
    std::string Url(const std::string& database) const;
    int Port() const { return m_port; }

private:
    bool MakeCluster(std::string& error);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_server;
    std::string m_log;
    int m_port = 0;
    bool m_made = false;
};

// Runs `program` with `arguments` as the unprivileged user (see above), at most `timeoutMs`;
// false with its output.
bool RunAsPostgresUser(const QString& program, const QStringList& arguments, int timeoutMs, std::string& output);

}  // namespace StoreTest
