#pragma once
// The player store kept off the caller's event loop: the store runs on a thread of its own (a
// Qt SQL connection belongs to the thread that opened it), requests queue there in order, and
// every answer comes back as a callback on the thread that made the AsyncPlayerStore, through
// its event loop.
//
// When the database cannot be reached, requests answer Unavailable at once instead of waiting,
// a password check answers Entry::Unavailable, and rounds are kept in memory in their order and
// written when the database is back; the store tries again after a pause that doubles up to a
// bound.
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "store/PlayerStore.h"

namespace Store {

struct AsyncOptions {
    std::chrono::milliseconds firstRetry{100};
    std::chrono::milliseconds longestRetry{5000};
    size_t mostRoundsKept = 100000;  // beyond this a new round is refused rather than kept
    int passwordThreads = 2;         // password checks run beside the store's thread
};

class AsyncPlayerStore {
public:
    AsyncPlayerStore(const std::string& location, const OpenOptions& options = {}, const AsyncOptions& async = {});
    // Stops as Stop does, with no time for the rounds still waiting.
    ~AsyncPlayerStore();
    AsyncPlayerStore(const AsyncPlayerStore&) = delete;
    AsyncPlayerStore& operator=(const AsyncPlayerStore&) = delete;

    // Any request: `job` runs on the store's thread, `done` gets its answer on the caller's.
    // The answer is a Status or a Result<T>.
    template <class Answer>
    void Call(std::function<Answer(PlayerStore&)> job, std::function<void(Answer)> done)
    {
        Post([this, job = std::move(job), done = std::move(done)](PlayerStore* store, const Status& down) mutable {
            Answer answer{};
            if (!down.ok())
                SetStatus(answer, down);
            else
                answer = job(*store);
            Noticed(StatusOf(answer));
            Reply(done, std::move(answer));
        });
    }

    // Accepted, Refused, or Unavailable when the store cannot tell; the costly hash check runs
    // on a small pool of its own, so it never holds up the store's other requests.
    void CheckPassword(const std::string& key, const std::string& password, std::function<void(Entry)> done);

    // Kept and written in order; `done` comes when the round is written, or refused for good
    // (bad round, unknown account, already recorded), however long the database is away.
    void RecordRound(const Round& round, std::function<void(Result<Round>)> done);

    // Rounds taken but not written yet (any thread).
    size_t PendingRounds() const { return m_pending.load(); }
    // Whether the last attempt found the database away (any thread).
    bool Down() const { return m_down.load(); }

    // Tries once more, for at most `grace`, to write the rounds still waiting, then closes the
    // store. Gives the number of rounds left unwritten. Later requests answer Unavailable.
    size_t Stop(std::chrono::milliseconds grace);

private:
    using Job = std::function<void(PlayerStore*, const Status&)>;
    struct Kept {
        Round round;
        std::function<void(Result<Round>)> done;
    };

    static void SetStatus(Status& answer, const Status& s) { answer = s; }
    template <class T>
    static void SetStatus(Result<T>& answer, const Status& s)
    {
        answer.status = s;
    }
    static const Status& StatusOf(const Status& answer) { return answer; }
    template <class T>
    static const Status& StatusOf(const Result<T>& answer)
    {
        return answer.status;
    }

    template <class Value>
    void Reply(std::function<void(Value)>& done, Value value)
    {
        Deliver([done = std::move(done), value = std::move(value)]() mutable { done(std::move(value)); });
    }

    // Runs on the store's thread with the store (or nothing) and, while the database is away,
    // the Unavailable status to answer with.
    void Post(Job job);
    void Deliver(std::function<void()> answer);
    // Store's thread: what the last request found.
    void Noticed(const Status& status);
    void Flush();
    void Retry();
    void ScheduleRetry();

    std::string m_location;
    OpenOptions m_options;
    AsyncOptions m_async;

    QObject* m_context = nullptr;  // the caller's thread: answers are delivered to it
    QThread m_thread;
    QObject* m_worker = nullptr;   // the store's thread
    QThreadPool m_passwordPool;

    // Store's thread only.
    std::unique_ptr<PlayerStore> m_store;
    Status m_openError;
    std::deque<Kept> m_rounds;
    std::chrono::milliseconds m_backoff{0};
    std::chrono::steady_clock::time_point m_nextAttempt{};
    bool m_retryScheduled = false;
    bool m_stopped = false;

    std::atomic<size_t> m_pending{0};
    std::atomic<bool> m_down{false};
    std::atomic<bool> m_closed{false};  // the caller's thread: after Stop, nothing reaches the worker
};

}  // namespace Store
