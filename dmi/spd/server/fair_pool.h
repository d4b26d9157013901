// The threads that run the requests which may wait (installs, instrumentation calls, stored
// changes, slowed test faults). Each client has a queue of its own and the threads take from the
// clients in turn, so one client's backlog never stands in front of another's requests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace dmispd {

class FairPool {
public:
    FairPool() = default;
    ~FairPool() { stop(); }
    FairPool(const FairPool&) = delete;
    FairPool& operator=(const FairPool&) = delete;

    bool start(unsigned threads);
    // Queues the job behind the client's earlier ones.
    void post(std::uint64_t client, std::function<void()> job);
    // Runs what is queued, then joins the threads.
    void stop();

private:
    struct Queue {
        std::deque<std::function<void()>> jobs;
        bool ready = false;  // in the ring of clients with jobs
    };
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::uint64_t, Queue> queues_;
    std::deque<std::uint64_t> ring_;  // clients with jobs, in turn
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace dmispd
