// The hand-over of monitor lines between threads.
#include "workbench/line_queue.h"

namespace workbench {

// Collects lines under a mutex until takeAll swaps the whole batch out; push returns true only for
// the first line after a take, so one wake-up serves many lines.
bool LineQueue::push(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
    if (wakePending_) return false;
    wakePending_ = true;
    return true;
}

std::vector<std::string> LineQueue::takeAll() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(mutex_);
    out.swap(lines_);
    wakePending_ = false;
    return out;
}

}  // namespace workbench
