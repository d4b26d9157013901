// A thread of the library's own that runs work handed to it in order: indication delivery and
// component-instrumentation calls run here, never on a link's reply reader.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace dmi {

class CallbackQueue {
public:
    CallbackQueue() = default;
    ~CallbackQueue();
    CallbackQueue(const CallbackQueue&) = delete;
    CallbackQueue& operator=(const CallbackQueue&) = delete;

    // Queues the work, which holds `bytes`; the thread starts with the first item. False when it
    // cannot start, or when `countLimit` items or `byteLimit` bytes already wait.
    bool post(std::function<void()> work, std::size_t bytes = 0, std::size_t countLimit = SIZE_MAX,
              std::size_t byteLimit = SIZE_MAX);
    // Runs what is queued, then stops and joins the thread (never call from the thread itself).
    void stop();
    // True on the queue's own thread (where stop() must not be called).
    bool onOwnThread();

private:
    void run();
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<std::function<void()>, std::size_t>> queue_;
    std::size_t bytes_ = 0;  // what the queued work holds
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace dmi
