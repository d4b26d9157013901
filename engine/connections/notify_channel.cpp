// The channel table. A subscription is {sink, message}; posters hold the channel's lock shared
// for the length of one call into the sink, so unsubscribing waits for calls in progress and the
// window may destroy its sink as soon as DteUnsubscribeChannel returns.
#include "connections/notify_channel.h"

#include <array>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "engine/dte_connection.h"

namespace {

// Routes engine notifications to at most one sink per channel. The posting functions go through
// withSubscriber, which holds the channel's lock shared while the sink runs, so several threads
// may post to one channel at once. Subscribing and unsubscribing take the lock exclusively and
// therefore wait for those calls. Payloads are mostly built inside the callback, so an empty
// channel costs little.
struct Channel {
    std::shared_mutex lock;
    DteChannelSink* sink = nullptr;
    std::uint32_t message = 0;
};

std::array<Channel, kDteChannelCount>& channels()
{
    static std::array<Channel, kDteChannelCount> table;
    return table;
}

// Calls the action with the channel's sink and message while the channel is subscribed; false
// when it is not (the action is then not called).
template <typename Action>
bool withSubscriber(std::uint32_t number, Action action)
{
    Channel& channel = channels()[number];
    // The action runs under this lock, so a sink must not subscribe or unsubscribe the same
    // channel from within its own call: the exclusive lock would wait for the shared one its
    // thread holds.
    std::shared_lock guard(channel.lock);
    if (channel.sink == nullptr || channel.message == 0) {
        return false;
    }
    action(*channel.sink, channel.message);
    return true;
}

bool postPayload(std::uint32_t number, DteChannelPayload payload)
{
    // Stays false both when nobody is subscribed and when the sink's post returns false, so
    // callers cannot tell the two apart.
    bool posted = false;
    withSubscriber(number, [&](DteChannelSink& sink, std::uint32_t message) {
        posted = sink.post(message, std::move(payload));
    });
    return posted;
}

}  // namespace

// Makes one post call per string, in vector order, and ignores each result, so a refused line does
// not hold back the later ones. The strings are left moved-from.
void DteChannelSink::postLines(std::uint32_t message, std::vector<std::string>&& lines)
{
    for (std::string& line : lines) {
        DteChannelPayload payload;
        payload.line = std::move(line);
        post(message, std::move(payload));
    }
}

// Replaces any earlier subscriber without telling it. The sink is not owned and must outlive the
// subscription; message 0 leaves the channel counted as empty.
std::uint32_t DteSubscribeChannel(std::uint32_t channel, DteChannelSink* sink, std::uint32_t message)
{
    if (channel >= kDteChannelCount) {
        return 0;
    }
    Channel& c = channels()[channel];
    std::unique_lock guard(c.lock);
    c.sink = sink;
    c.message = message;
    return 1;
}

void DteUnsubscribeChannel(std::uint32_t channel)
{
    if (channel >= kDteChannelCount) {
        return;
    }
    Channel& c = channels()[channel];
    std::unique_lock guard(c.lock);
    c.sink = nullptr;
    c.message = 0;
}

std::uint32_t DtePostProgress(std::uint16_t kind, std::int32_t value)
{
    DteChannelPayload payload;
    payload.wParam = kind;
    payload.lParam = value;
    return postPayload(kDteChannelProgress, std::move(payload)) ? 1 : 0;
}

std::uint32_t DtePostInfoText(DteStatus code)
{
    // The code travels as a signed value: 0x60000704 arrives as 1610614532.
    return DtePostProgress(kDteProgressInfoText, static_cast<std::int32_t>(code));
}

std::uint32_t DtePostAnalysedCount(std::uint32_t count)
{
    // Counts above 2147483647 arrive negative, for example 3000000000 as -1294967296.
    return DtePostProgress(kDteProgressLogged, static_cast<std::int32_t>(count));
}

std::uint32_t DtePostExecutedCount(std::uint32_t count)
{
    return DtePostProgress(kDteProgressExecuted, static_cast<std::int32_t>(count));
}

// The update carries the connection's id instead of its pointer, so a message still queued when
// the connection closes holds nothing dangling.
std::uint16_t DtePostBrowserUpdate(const DteConnection* connection, std::uint16_t database, std::uint16_t kind,
                                   std::uint32_t componentId, std::uint32_t groupId)
{
    bool posted = false;
    withSubscriber(kDteChannelBrowser, [&](DteChannelSink& sink, std::uint32_t message) {
        DteChannelPayload payload;
        // Allocated only once a subscriber is known; if memory fails, nothing is posted and the
        // result is 0.
        payload.browserUpdate.reset(new (std::nothrow) DteBrowserUpdate);
        if (payload.browserUpdate == nullptr) {
            return;
        }
        *payload.browserUpdate = DteBrowserUpdate{DteConnectionId(connection), database, kind, componentId, groupId};
        posted = sink.post(message, std::move(payload));
    });
    return posted ? 1 : 0;
}

std::uint16_t DtePostComponentAdded(const DteConnection* connection, std::uint16_t database, std::uint32_t componentId)
{
    // Group 0 fills the unused field, as the change concerns the whole component.
    return DtePostBrowserUpdate(connection, database, kDteBrowserComponentAdded, componentId, 0);
}

std::uint16_t DtePostComponentRemoved(const DteConnection* connection, std::uint16_t database,
                                      std::uint32_t componentId)
{
    return DtePostBrowserUpdate(connection, database, kDteBrowserComponentRemoved, componentId, 0);
}

std::uint16_t DtePostGroupAdded(const DteConnection* connection, std::uint16_t database, std::uint32_t componentId,
                                std::uint32_t groupId)
{
    return DtePostBrowserUpdate(connection, database, kDteBrowserGroupAdded, componentId, groupId);
}

std::uint16_t DtePostGroupDeleted(const DteConnection* connection, std::uint16_t database, std::uint32_t componentId,
                                  std::uint32_t groupId)
{
    return DtePostBrowserUpdate(connection, database, kDteBrowserGroupDeleted, componentId, groupId);
}

std::uint16_t DtePostEventLine(const char* text)
{
    const bool isSubscribed = withSubscriber(kDteChannelEvents, [&](DteChannelSink& sink, std::uint32_t message) {
        DteChannelPayload payload;
        try {
            payload.line = text != nullptr ? text : "";
        } catch (const std::bad_alloc&) {
            // Leaves only the lambda, so withSubscriber still returns true and the caller gets 1.
            return;
        }
        // The sink's result is dropped: on this channel the return value tells of the
        // subscription, not of delivery.
        sink.post(message, std::move(payload));
    });
    return isSubscribed ? 1 : 0;
}

std::uint16_t DtePostEventLine(std::string&& line)
{
    const bool isSubscribed = withSubscriber(kDteChannelEvents, [&](DteChannelSink& sink, std::uint32_t message) {
        DteChannelPayload payload;
        // The move happens only with a subscriber present; otherwise the caller's string is
        // untouched.
        payload.line = std::move(line);
        sink.post(message, std::move(payload));
    });
    return isSubscribed ? 1 : 0;
}

std::uint16_t DtePostEventLines(std::vector<std::string>&& lines)
{
    const bool isSubscribed = withSubscriber(kDteChannelEvents, [&](DteChannelSink& sink, std::uint32_t message) {
        // One shared hold spans the whole batch, so an unsubscribe waits until the last line is
        // handed over.
        sink.postLines(message, std::move(lines));
    });
    return isSubscribed ? 1 : 0;
}

std::uint16_t DteSendMonitorLine(const char* text)
{
    const bool isSubscribed = withSubscriber(kDteChannelTestMonitor, [&](DteChannelSink& sink, std::uint32_t message) {
        try {
            // Calls send, not post, with a temporary string. Running out of memory here or in the
            // sink is swallowed, and 1 is still returned.
            sink.send(message, text != nullptr ? std::string(text) : std::string());
        } catch (const std::bad_alloc&) {
        }
    });
    return isSubscribed ? 1 : 0;
}

// The message itself is the signal; its payload is empty.
std::uint32_t DtePostTelCompleted() { return postPayload(kDteChannelTelCompleted, DteChannelPayload{}) ? 1 : 0; }
