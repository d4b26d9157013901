// The windows' channel sink: each notification is posted as an event to its target window.
#include "workbench/qt_channel_sink.h"

#include <QCoreApplication>

#include "workbench/shell_events.h"

namespace workbench {

bool QtChannelSink::post(unsigned message, ChannelPayload payload) {
    if (!target_) return false;  // the payload is freed here
    QCoreApplication::postEvent(target_, new ShellMessageEvent(message, std::move(payload)));
    return true;
}

void QtChannelSink::send(unsigned message, const std::string& line) {
    ChannelPayload payload;
    payload.line = line;
    post(message, std::move(payload));
}

}  // namespace workbench
