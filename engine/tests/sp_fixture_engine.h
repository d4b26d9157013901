// A Service Provider started in-process on a private socket and data folder, with the test
// fault switch on, for the engine's tests against a real dmispd.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dmi/dmitypes.h"
#include "dmispd/server.h"

namespace enginetest {

class LocalSp {
public:
    // With `tcp`, remote clients reach it too, on a free TCP port of 127.0.0.1.
    explicit LocalSp(bool tcp = false);
    ~LocalSp();
    LocalSp(const LocalSp&) = delete;
    LocalSp& operator=(const LocalSp&) = delete;

    bool running() const { return server_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }
    // The next `count` calls of the command wait `delayMs` and answer `status` (0: they then run
    // normally); count 0 with a delay makes every call slow; all zero clears the switch.
    void setFault(std::uint32_t command, DmiErrorStatus status, std::uint32_t count, std::uint32_t delayMs);
    dmispd::Server& server() { return *server_; }
    // "127.0.0.1:port" (for an SP started with tcp).
    std::string remoteTarget() const;
    // Stops the Service Provider and starts it again on the same data folder and socket (its
    // stored database stays; sessions do not); false when it did not start.
    bool restart();

private:
    std::string folder_;
    std::string error_;
    std::unique_ptr<dmispd::Server> server_;
    dmispd::ServerOptions options_;
};

}  // namespace enginetest
