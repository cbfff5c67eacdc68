/*
 * Gives each parameterised store test a new location: a numbered SQLite file in the test's
 * temporary folder, or a new database on one PostgreSQL server. The process starts that server on
 * first need, and a gtest environment stops it after the last test. SetUp opens the store through
 * Connect; the helpers create accounts with a cached cheap hash and read coins back through that
 * store.
 */
#include "StoreFixture.h"

#include <QCoreApplication>

#include <atomic>
#include <unistd.h>

#include "auth/PasswordHash.h"

namespace StoreTest {

namespace {

// With g_tried, the start happens once: after a failure, later callers get the stored reason and a
// null server without another attempt.
std::unique_ptr<PgServer> g_server;
std::string g_serverError;
bool g_tried = false;

// Stops the shared server after the last test, whatever the tests did.
class ServerEnvironment : public ::testing::Environment {
public:
    // Resetting destroys the PgServer, whose destructor stops postgres before the process exits.
    void TearDown() override { g_server.reset(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

PgServer* SharedServer(std::string& error)
{
    if (!g_tried) {
        g_tried = true;
        g_server = std::make_unique<PgServer>();
        if (!g_server->Start(g_serverError))
            g_server.reset();
    }
    error = g_serverError;
    return g_server.get();
}

std::string NewLocation(const std::string& kind, const QTemporaryDir& dir, std::string& error)
{
    static std::atomic<int> count{0};
    if (kind == "sqlite")
        return (dir.path() + QString("/players-%1.db").arg(++count)).toStdString();
    PgServer* server = SharedServer(error);
    if (!server)
        return {};
    // For example, pid 4242 and count 7 give store_4242_7; the counter is shared with SQLite file
    // names, so numbers may skip.
    const std::string name = "store_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    if (!server->CreateDatabase(name, error))
        return {};
    return server->Url(name);
}

const std::string& CheapHash(const std::string& password)
{
    // Each distinct password is hashed once per process; the returned reference stays valid
    // because std::map never moves its entries.
    static std::map<std::string, std::string> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.emplace(password, PasswordHash::Make(password, PasswordHash::CheapCost()).value()).first;
    return it->second;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The deadline is checked only after done returns false, so a condition already true returns
    // true even with a zero limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Processes events for up to 20 ms, then delivers posted events, between checks of done.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

void StoreTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    std::string error;
    m_location = NewLocation(GetParam(), m_dir, error);
    ASSERT_FALSE(m_location.empty()) << error;
    m_store = Connect();
    ASSERT_TRUE(m_store);
}

std::unique_ptr<Store::PlayerStore> StoreTest::Connect(const Store::OpenOptions& options)
{
    Store::Result<std::unique_ptr<Store::PlayerStore>> opened = Store::OpenPlayerStore(m_location, options);
    EXPECT_TRUE(opened.ok()) << opened.status.message;
    // A failed open records a test failure and returns nullptr, leaving the caller's ASSERT to
    // stop the test.
    return opened.ok() ? std::move(opened.value) : nullptr;
}

void StoreTest::MakeAccount(const std::string& key, int64_t coins, Store::PlayerStore* on)
{
    Store::NewAccount account;
    account.key = key;
    account.passwordHash = CheapHash();
    account.coins = coins;
    account.created = 1000;
    // on selects a second connection; null means the fixture's own store.
    const Store::Status s = (on ? on : m_store.get())->CreateAccount(account);
    ASSERT_TRUE(s.ok()) << s.message;
}

int64_t StoreTest::Coins(const std::string& key)
{
    const Store::Result<Store::Account> a = m_store->LoadProfile(key);
    EXPECT_TRUE(a.ok()) << a.status.message;
    return a.value.coins;
}

std::string KindName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace StoreTest
