// The engine's notification channels: the windows subscribe a sink and a message number to a
// channel, and engine threads post (or, for the Test Monitor, send) to it. A sink never blocks
// an engine thread: post queues the payload for the window's thread, send copies the line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Channel numbers (0 and 6 exist but are not used).
inline constexpr std::uint32_t kDteChannelProgress = 1;     // TEL progress dialog
inline constexpr std::uint32_t kDteChannelBrowser = 2;      // main frame, for the browsers
inline constexpr std::uint32_t kDteChannelEvents = 3;       // Event Monitor
inline constexpr std::uint32_t kDteChannelTestMonitor = 4;  // Test Monitor (send)
inline constexpr std::uint32_t kDteChannelTelCompleted = 5; // TEL list view
inline constexpr std::uint32_t kDteChannelCount = 7;

// Kinds of a progress message (channel 1, wParam).
inline constexpr std::uint32_t kDteProgressInfoText = 1;  // lParam: a status whose text to show
inline constexpr std::uint32_t kDteProgressLogged = 3;    // lParam: commands logged
inline constexpr std::uint32_t kDteProgressExecuted = 4;  // lParam: commands executed

// Kinds of a browser update.
inline constexpr std::uint16_t kDteBrowserComponentAdded = 1;
inline constexpr std::uint16_t kDteBrowserComponentRemoved = 2;
inline constexpr std::uint16_t kDteBrowserGroupAdded = 3;
inline constexpr std::uint16_t kDteBrowserGroupDeleted = 4;

// What channel 2 delivers. The connection is named by its id (DteConnectionById finds it while
// it is open), so a late update never points at a closed connection.
struct DteBrowserUpdate {
    std::uint32_t connectionId = 0;
    std::uint16_t database = 0;  // 1 the internal database, 0 the Service Provider's (browse cache)
    std::uint16_t kind = 0;      // kDteBrowser...
    std::uint32_t componentId = 0;
    std::uint32_t groupId = 0;   // 0 for kinds 1 and 2
};

// What a post carries besides its message.
struct DteChannelPayload {
    std::uint32_t wParam = 0;  // channel 1: the kind
    std::int64_t lParam = 0;   // channel 1: the code or count
    std::unique_ptr<DteBrowserUpdate> browserUpdate;  // channel 2; the receiver owns it
    std::string line;          // channel 3: the event line
};

class DteChannelSink {
public:
    virtual ~DteChannelSink() = default;
    // Queues the payload for the window; false when it could not be queued (whatever the sink
    // did not keep of the payload is freed with it).
    virtual bool post(std::uint32_t message, DteChannelPayload payload) = 0;
    // Channel 4: the line is copied before send returns; lines keep their order.
    virtual void send(std::uint32_t message, const std::string& line) = 0;
    // Channel 3: the lines of one account, each a line of its own, in their order; the sink may
    // queue them at once. By default each line is posted on its own.
    virtual void postLines(std::uint32_t message, std::vector<std::string>&& lines);
};

// 1 and the channel set, or 0 for a channel above 6. A channel counts as subscribed when both
// its sink and its message are non-zero.
std::uint32_t DteSubscribeChannel(std::uint32_t channel, DteChannelSink* sink, std::uint32_t message);
// Clears the channel (a channel above 6 is ignored). When it returns, no engine thread is inside
// the sink any more, so the sink may be destroyed.
void DteUnsubscribeChannel(std::uint32_t channel);
