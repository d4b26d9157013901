// Registrations of component instrumentation and the calls the SP makes to them. A call goes
// to the registering client as a CiCall frame and waits for its CiReply; a client that goes
// away, or does not answer in time, fails its calls with 0x10B.
#pragma once

#include "dmi/dmitypes.h"
#include "dmi/wire.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dmispd {

// What the SP asks of an instrumentation: the code of a CiCall.
enum class CiCode : std::uint32_t {
    Get = 1,
    GetNext = 2,
    Reserve = 3,
    Release = 4,
    Set = 5,
    AddRow = 6,
    DeleteRow = 7,
};

struct CiRegistration {
    std::uint32_t id = 0;
    std::uint64_t client = 0;
    std::uint32_t compId = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> access;  // group, attribute (0: all)
};

class CiRouter {
public:
    // Sends a whole frame to a client; false when the client is gone.
    using Sender = std::function<bool(std::uint64_t client, std::vector<std::uint8_t>& frame)>;

    void setSender(Sender sender);
    void setTimeout(std::uint32_t ms);

    std::uint32_t add(CiRegistration r);
    // Only the registering client may remove a registration.
    bool remove(std::uint64_t client, std::uint32_t id);
    // The client went away: its registrations end and its waiting calls fail.
    void dropClient(std::uint64_t client);
    // The component was deleted: its registrations end.
    void dropComponent(std::uint32_t compId);

    // The newest registration that covers the attribute of the group (attribute 0: any part of
    // the group).
    std::optional<std::uint32_t> covering(std::uint32_t comp, std::uint32_t group,
                                          std::uint32_t attr) const;
    std::vector<CiRegistration> list() const;
    // Some registration serves the component (any component when none is named).
    bool serves(std::optional<std::uint32_t> comp) const;
    std::size_t registrationsOf(std::uint64_t client) const;

    // One call: the status the instrumentation answered (or 0x10B) and, on 0, the reply's
    // outputs after the status.
    DmiErrorStatus call(std::uint32_t registration, CiCode code,
                        const std::function<void(dmi::wire::Writer&)>& args,
                        std::vector<std::uint8_t>& outputs);
    // A CiReply arrived from a client.
    void onReply(std::uint64_t client, std::uint32_t requestId, std::vector<std::uint8_t> payload);

private:
    struct Pending {
        std::uint64_t client = 0;
        bool done = false;
        std::vector<std::uint8_t> payload;  // empty: failed
    };
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    Sender sender_;
    std::uint32_t timeoutMs_ = 30000;
    std::map<std::uint32_t, CiRegistration> registrations_;
    std::atomic<std::size_t> count_{0};  // registrations_.size(), read without the lock
    std::uint32_t nextRegistration_ = 1;
    std::map<std::uint32_t, Pending*> pending_;
    std::uint32_t nextRequest_ = 1;
};

}  // namespace dmispd
