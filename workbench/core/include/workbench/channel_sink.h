// What the engine's notification channels deliver to a subscriber. The engine posts from its own
// threads; a sink must never block on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace workbench {

// The record of a database change (channel 2). The connection is named by its engine id, so a
// late record never points at a closed connection.
struct BrowserUpdate {
    std::uint32_t connectionId = 0;
    std::uint16_t database = 0;  // 1 internal database, 0 the Service Provider's
    std::uint16_t kind = 0;      // 1 component added, 2 removed, 3 group added, 4 group deleted
    std::uint32_t componentId = 0;
    std::uint32_t groupId = 0;
};

struct ChannelPayload {
    std::uint32_t wParam = 0;  // channel 1: kind (1 text code, 3 logged count, 4 executed count)
    std::int64_t lParam = 0;   // channel 1: the code or the count
    std::unique_ptr<BrowserUpdate> browserUpdate;  // channel 2
    std::string line;          // channels 3 and 4: one text line
};

class ChannelSink {
public:
    virtual ~ChannelSink() = default;
    // False when the message could not be queued; the payload is then freed.
    virtual bool post(unsigned message, ChannelPayload payload) = 0;
    // The line is copied; lines keep their order.
    virtual void send(unsigned message, const std::string& line) = 0;
};

}  // namespace workbench
