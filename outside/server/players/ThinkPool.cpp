/*
 * A fixed set of worker threads runs search decisions in the order they were queued. Think queues
 * a decision and wakes one worker. Work moves it from m_queue to m_running under m_lock while it
 * searches, so the destructor can call off both waiting and running decisions before joining.
 * Callers poll the returned Decision through its atomic flags and never block on it.
 */
#include "players/ThinkPool.h"

#include <algorithm>

namespace Players {

ThinkPool::ThinkPool(int threads)
{
    // std::max keeps at least one worker, so a count of zero or less still gives one thread.
    for (int k = 0; k < std::max(1, threads); ++k)
        m_workers.emplace_back([this] { Work(); });
}

ThinkPool::~ThinkPool()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
        for (auto& d : m_queue)
            d->CallOff();
        for (auto& d : m_running)
            d->CallOff();
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

std::shared_ptr<ThinkPool::Decision> ThinkPool::Think(Engine::SeatView view, SearchBudget budget, uint64_t seed)
{
    auto d = std::make_shared<Decision>();
    d->m_view = std::move(view);
    d->m_budget = budget;
    // The search's cancel pointer aims at the decision's own flag, so CallOff reaches a search
    // that is already running.
    d->m_budget.cancel = &d->m_calledOff;
    d->m_seed = seed;
    {
        const std::lock_guard lock(m_lock);
        m_queue.push_back(d);
    }
    m_wake.notify_one();
    return d;
}

size_t ThinkPool::Waiting() const
{
    const std::lock_guard lock(m_lock);
    return m_queue.size();
}

void ThinkPool::Work()
{
    for (;;) {
        std::shared_ptr<Decision> d;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // On stop, a worker returns even while decisions are still queued; the destructor has
            // already called them off.
            if (m_stopping)
                return;
            d = std::move(m_queue.front());
            m_queue.pop_front();
            m_running.push_back(d);
        }
        d->m_started.store(true, std::memory_order_release);
        if (!d->m_calledOff.load(std::memory_order_relaxed))
            d->m_cards = ChooseSearchPlay(d->m_view, d->m_budget, d->m_seed);
        d->m_done.store(true, std::memory_order_release);
        const std::lock_guard lock(m_lock);
        m_running.erase(std::find(m_running.begin(), m_running.end(), d));
    }
}

}  // namespace Players
