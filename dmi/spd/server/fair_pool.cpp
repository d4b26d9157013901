// The SP's pool of threads for requests that may wait, taking from each client's queue in turn.
#include "fair_pool.h"

#include "platform/thread.h"

namespace dmispd {

bool FairPool::start(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        auto t = platform::startThread([this] { run(); });
        if (!t) return false;
        threads_.push_back(std::move(*t));
    }
    return true;
}

void FairPool::post(std::uint64_t client, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        Queue& q = queues_[client];
        q.jobs.push_back(std::move(job));
        if (!q.ready) {
            q.ready = true;
            ring_.push_back(client);
        }
    }
    cv_.notify_one();
}

void FairPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void FairPool::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !ring_.empty(); });
            if (ring_.empty()) return;
            const std::uint64_t client = ring_.front();
            ring_.pop_front();
            auto it = queues_.find(client);
            job = std::move(it->second.jobs.front());
            it->second.jobs.pop_front();
            if (it->second.jobs.empty()) {
                queues_.erase(it);
            } else {
                ring_.push_back(client);  // its next job waits for the other clients' turn
            }
        }
        job();
    }
}

}  // namespace dmispd
