// The channel sink of the windows: every notification becomes an event queued to one window,
// handled on the user-interface thread in arrival order. No engine thread ever waits for it.
#pragma once

#include <QObject>

#include "workbench/channel_sink.h"

namespace workbench {

// The target's owner unsubscribes the channel before the target is destroyed.
class QtChannelSink final : public ChannelSink {
public:
    explicit QtChannelSink(QObject* target) : target_(target) {}

    bool post(unsigned message, ChannelPayload payload) override;
    void send(unsigned message, const std::string& line) override;

private:
    QObject* const target_;
};

}  // namespace workbench
