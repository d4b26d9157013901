// One of the SP's event loops: an epoll set of connections (and, for the first loop, the
// listeners), served by one thread. Other threads hand it new connections; a quarter-second tick
// lets it check the time limits of its connections.
#pragma once

#include "connection.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dmispd {

class EventLoop {
public:
    struct Handlers {
        // A readable listener (its fd).
        std::function<void(int listener)> accept;
        // A frame of a connection; false ends it.
        Connection::FrameHandler frame;
        // Each connection at each tick; false ends it (with the reason given).
        std::function<bool(Connection&, Connection::Clock::time_point, std::string&)> check;
        // A connection ended (after it left the loop).
        std::function<void(const std::shared_ptr<Connection>&, const std::string& why)> ended;
    };

    EventLoop() = default;
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool start(Handlers handlers, std::string& error);
    int epollFd() const { return epoll_; }
    // Adds a listener (before start's thread takes events, or from the loop itself).
    bool listen(int fd);
    // Any thread: the loop takes the connection over.
    void adopt(std::shared_ptr<Connection> c);
    // Stops the thread; the connections it still held are ended.
    void stop();

private:
    void run();
    void takeAdopted();
    void end(Connection* c, const std::string& why);

    Handlers handlers_;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Connection>> adopted_;
    bool stopping_ = false;
    std::map<Connection*, std::shared_ptr<Connection>> connections_;  // the loop's own
    std::vector<std::unique_ptr<int>> listeners_;  // their fds, at addresses the events carry
};

}  // namespace dmispd
