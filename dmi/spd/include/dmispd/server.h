// dmispd's server: a Unix socket for local clients and TCP for remote ones (127.0.0.1 unless
// an address is given). It can run inside a test process or as the dmispd program.
#pragma once

#include "dmispd/service.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dmispd {

// Every bound is a setting with its default; `dmispd --help` lists them.
struct ServerOptions {
    std::string dataDir;                  // the database and the install work folder
    std::string socketPath;               // local clients; "" for none
    bool tcp = true;                      // remote clients
    std::string tcpAddress = "127.0.0.1";
    std::uint16_t tcpPort = 7105;         // 0: any free port (see Server::tcpPort)
    bool faults = false;                  // accept the test fault switch
    unsigned ioThreads = 0;               // event loops (0: one per processor, at most 16)
    unsigned workers = 8;                 // threads for requests that may wait (installs,
                                          // stored changes, instrumentation calls)
    std::uint32_t ciTimeoutMs = 30000;    // an instrumentation call not answered by then: 0x10B
    std::uint32_t sweepMs = 1000;         // how often subscriptions are checked for expiry
    std::uint32_t listPageSize = 0;       // most entries of a component, group or attribute list
                                          // reply; more give "More Data Available" (0: no limit)
    // Connections.
    std::uint32_t maxClients = 1024;      // connections at once
    std::uint32_t localSlots = 64;        // of them kept for the local socket (TCP gets the rest)
    std::uint32_t greetingMs = 5000;      // a connection that has not greeted by then is closed
    std::uint32_t idleMs = 300000;        // one without sessions or registrations, silent that long
    // Work of one client.
    std::uint32_t requestsInFlight = 64;  // requests read and not yet answered
    std::size_t outputBytes = 16u << 20;  // answers and indications it has not taken
    std::uint32_t sendTimeoutMs = 10000;  // output that does not drain for this long closes it
    std::size_t heldInputBytes = 64u << 20;  // unfinished frames of all clients together
    ServiceLimits limits;                 // sessions, registrations, database growth
    // Messages (refused and closed clients, stores that failed); standard error when unset.
    std::function<void(const std::string&)> log;
};

// The data folder of a dmispd started without --data: $DMISPD_DATA, else
// $XDG_DATA_HOME/velt2/dmispd, else ~/.local/share/velt2/dmispd.
std::string defaultDataDir();

class Server {
public:
    // Starts listening; null with a message when the data folder is in use or damaged, or a
    // socket cannot be made.
    static std::unique_ptr<Server> start(const ServerOptions& options, std::string& error);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Closes every client and listener and joins every thread (also done by the destructor).
    void stop();
    std::uint16_t tcpPort() const;
    Service& service();

    struct Impl;

private:
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace dmispd
