// Lines handed from engine threads to a monitor window. Any thread may push; the window's
// thread takes every waiting line at once. The first push into an empty queue asks for one
// wake-up of the window, so a window that receives faster than it paints handles many lines
// per wake-up and repaints once for them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace workbench {

class LineQueue {
public:
    // Appends a copy of the line; true when the window must be woken (the queue was empty and
    // no wake-up is pending).
    bool push(std::string line);
    // Every waiting line in arrival order; the next push wakes the window again.
    std::vector<std::string> takeAll();

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    bool wakePending_ = false;
};

}  // namespace workbench
