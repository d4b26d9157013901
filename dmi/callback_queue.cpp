// The client library's callback thread: work posted to it, within its bounds, runs there in order.
#include "callback_queue.h"

#include "platform/thread.h"

namespace dmi {

CallbackQueue::~CallbackQueue() { stop(); }

bool CallbackQueue::post(std::function<void()> work, std::size_t bytes, std::size_t countLimit,
                         std::size_t byteLimit) {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= countLimit || bytes_ + bytes > byteLimit) return false;
    if (!thread_.joinable()) {
        stopping_ = false;
        auto started = platform::startThread([this] { run(); });
        if (!started) return false;
        thread_ = std::move(*started);
    }
    queue_.emplace_back(std::move(work), bytes);
    bytes_ += bytes;
    cv_.notify_one();
    return true;
}

void CallbackQueue::stop() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cv_.notify_all();
        // Taken out under the lock but joined outside it, because run() needs the mutex to finish
        // the queue.
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
}

bool CallbackQueue::onOwnThread() {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
}

void CallbackQueue::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            work = std::move(queue_.front().first);
            bytes_ -= queue_.front().second;
            queue_.pop_front();
        }
        work();
    }
}

}  // namespace dmi
