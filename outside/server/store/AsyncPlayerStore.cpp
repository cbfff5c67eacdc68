#include "store/AsyncPlayerStore.h"

#include <QCoreApplication>
#include <QTimer>

#include "auth/PasswordHash.h"

namespace Store {

AsyncPlayerStore::AsyncPlayerStore(const std::string& location, const OpenOptions& options, const AsyncOptions& async)
    : m_location(location), m_options(options), m_async(async)
{
    m_context = new QObject;
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_passwordPool.setMaxThreadCount(std::max(1, m_async.passwordThreads));
    m_thread.setObjectName("player store");
    m_thread.start();

    // The store opens on its own thread, before any request reaches it.
    QMetaObject::invokeMethod(m_worker, [this] {
        Result<std::unique_ptr<PlayerStore>> opened = OpenPlayerStore(m_location, m_options);
        if (!opened.value) {
            m_openError = opened.status;
            return;
        }
        m_store = std::move(opened.value);
        Noticed(opened.status);
    }, Qt::QueuedConnection);
}

AsyncPlayerStore::~AsyncPlayerStore()
{
    Stop(std::chrono::milliseconds(0));
    m_passwordPool.waitForDone();
    delete m_context;
}

void AsyncPlayerStore::Post(Job job)
{
    if (m_closed.load()) {
        job(nullptr, {Fault::Unavailable, "the player store is closed"});
        return;
    }
    QMetaObject::invokeMethod(m_worker, [this, job = std::move(job)] {
        if (m_stopped || !m_store) {
            job(nullptr, m_stopped || m_openError.ok() ? Status{Fault::Unavailable, "the player store is closed"}
                                                       : m_openError);
            return;
        }
        if (m_down.load() && std::chrono::steady_clock::now() < m_nextAttempt) {
            job(nullptr, {Fault::Unavailable, "the player store's database cannot be reached; trying again shortly"});
            return;
        }
        job(m_store.get(), {});
    }, Qt::QueuedConnection);
}

void AsyncPlayerStore::Deliver(std::function<void()> answer)
{
    QMetaObject::invokeMethod(m_context, std::move(answer), Qt::QueuedConnection);
}

void AsyncPlayerStore::Noticed(const Status& status)
{
    if (m_stopped)
        return;
    if (status.fault == Fault::Unavailable) {
        if (!m_down.exchange(true))
            qWarning("player store: %s", status.message.c_str());
        ScheduleRetry();
        return;
    }
    if (m_down.exchange(false)) {
        qInfo("player store: the database is back");
        m_backoff = std::chrono::milliseconds(0);
        Flush();
    }
}

void AsyncPlayerStore::ScheduleRetry()
{
    if (m_retryScheduled)
        return;
    m_backoff = m_backoff.count() == 0 ? m_async.firstRetry : std::min(m_backoff * 2, m_async.longestRetry);
    m_nextAttempt = std::chrono::steady_clock::now() + m_backoff;
    m_retryScheduled = true;
    QTimer::singleShot(m_backoff, m_worker, [this] {
        m_retryScheduled = false;
        Retry();
    });
}

void AsyncPlayerStore::Retry()
{
    if (m_stopped || !m_store)
        return;
    if (!m_rounds.empty()) {
        Flush();
        return;
    }
    // Nothing waiting: a light question tells whether the database is back.
    const int version = m_store->SchemaVersion();
    Noticed(version < 0 ? Status{Fault::Unavailable, "the database is still away"} : Status{});
}

void AsyncPlayerStore::Flush()
{
    while (!m_rounds.empty() && m_store && !m_stopped) {
        Kept& next = m_rounds.front();
        Result<Round> written = m_store->RecordRound(next.round);
        if (written.status.fault == Fault::Unavailable) {
            // The order of rounds is kept: nothing behind this one goes first.
            if (!m_down.exchange(true))
                qWarning("player store: %s; %zu round(s) kept until it is back", written.status.message.c_str(),
                         m_rounds.size());
            ScheduleRetry();
            return;
        }
        if (m_down.exchange(false)) {
            qInfo("player store: the database is back");
            m_backoff = std::chrono::milliseconds(0);
        }
        std::function<void(Result<Round>)> done = std::move(next.done);
        m_rounds.pop_front();
        m_pending.store(m_rounds.size());
        if (done)
            Reply(done, std::move(written));
    }
}

void AsyncPlayerStore::CheckPassword(const std::string& key, const std::string& password, std::function<void(Entry)> done)
{
    Post([this, key, password, done = std::move(done)](PlayerStore* store, const Status& down) mutable {
        Result<std::string> hash;
        if (!down.ok())
            hash.status = down;
        else
            hash = store->PasswordHashOf(key);
        Noticed(hash.status);
        const Fault fault = hash.status.fault;
        if (fault != Fault::None && fault != Fault::NotFound && fault != Fault::Invalid) {
            std::function<void(Entry)> answer = std::move(done);
            Reply(answer, Entry::Unavailable);
            return;
        }
        // An unknown key is checked against the dummy hash: the same cost as a wrong password.
        const std::string against = hash.ok() ? hash.value : PasswordHash::Dummy();
        const bool known = hash.ok();
        m_passwordPool.start([this, against, password, known, done = std::move(done)]() mutable {
            const bool match = PasswordHash::Verify(against, password) && known;
            Reply(done, match ? Entry::Accepted : Entry::Refused);
        });
    });
}

void AsyncPlayerStore::RecordRound(const Round& round, std::function<void(Result<Round>)> done)
{
    if (m_closed.load()) {
        Result<Round> refused;
        refused.status = {Fault::Unavailable, "the player store is closed"};
        if (done)
            Reply(done, std::move(refused));
        return;
    }
    // Counted at once, so the caller sees the round as waiting until it is written.
    ++m_pending;
    QMetaObject::invokeMethod(m_worker, [this, round, done = std::move(done)]() mutable {
        if (m_stopped || !m_store || m_rounds.size() >= m_async.mostRoundsKept) {
            Result<Round> refused;
            refused.status = !m_openError.ok() ? m_openError
                             : m_stopped      ? Status{Fault::Unavailable, "the player store is closed"}
                                              : Status{Fault::Unavailable, "too many rounds wait for the database"};
            --m_pending;
            if (done)
                Reply(done, std::move(refused));
            return;
        }
        m_rounds.push_back({round, std::move(done)});
        m_pending.store(m_rounds.size());
        if (!m_down.load())
            Flush();
    }, Qt::QueuedConnection);
}

size_t AsyncPlayerStore::Stop(std::chrono::milliseconds grace)
{
    if (m_closed.load())
        return m_pending.load();
    size_t left = 0;
    QMetaObject::invokeMethod(m_worker, [this, grace, &left] {
        const auto deadline = std::chrono::steady_clock::now() + grace;
        // Rounds still waiting get a last chance, bounded by the grace time.
        while (!m_rounds.empty() && m_store) {
            Flush();
            if (m_rounds.empty() || std::chrono::steady_clock::now() >= deadline)
                break;
            QThread::msleep(50);
        }
        left = m_rounds.size();
        if (left > 0)
            qWarning("player store: %zu round(s) could not be written before closing", left);
        m_stopped = true;
        m_store.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_closed.store(true);
    m_pending.store(left);
    return left;
}

}  // namespace Store
