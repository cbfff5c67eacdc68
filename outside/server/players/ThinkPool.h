#pragma once
// Threads on which the searching players of every table think, a fixed number of them: a
// table starts a decision and goes on; a worker takes it up when one is free, and the table
// takes the answer when it is there, never waiting for it. A decision nobody wants any more
// (its round was abandoned, its table closed) is called off and stops at its next sample.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Round.h"
#include "players/SearchPlayer.h"

namespace Players {

class ThinkPool {
public:
    // One decision: the table keeps it, a worker fills it in.
    class Decision {
    public:
        bool Started() const { return m_started.load(std::memory_order_acquire); }
        bool Done() const { return m_done.load(std::memory_order_acquire); }
        // The cards chosen; only once Done.
        const std::vector<CardValue>& Cards() const { return m_cards; }
        // Nobody wants it any more: it stops at its next sample, or is never begun.
        void CallOff() { m_calledOff.store(true, std::memory_order_relaxed); }

    private:
        friend class ThinkPool;
        Engine::SeatView m_view;
        SearchBudget m_budget;
        uint64_t m_seed = 0;
        std::vector<CardValue> m_cards;
        std::atomic<bool> m_started{false};
        std::atomic<bool> m_done{false};
        std::atomic<bool> m_calledOff{false};
    };

    // `threads` workers (at least one).
    explicit ThinkPool(int threads);
    // Calls off what waits and what runs, and joins the workers.
    ~ThinkPool();
    ThinkPool(const ThinkPool&) = delete;
    ThinkPool& operator=(const ThinkPool&) = delete;

    std::shared_ptr<Decision> Think(Engine::SeatView view, SearchBudget budget, uint64_t seed);

    int Threads() const { return static_cast<int>(m_workers.size()); }
    // Decisions waiting for a worker.
    size_t Waiting() const;

private:
    void Work();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Decision>> m_queue;
    std::vector<std::shared_ptr<Decision>> m_running;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace Players
