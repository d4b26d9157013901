// Events of the window layer: registered messages (with their two words and, for engine
// notifications, the payload) and commands posted to a window.
#pragma once

#include <QEvent>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "workbench/channel_sink.h"

namespace workbench {

QEvent::Type shellMessageEventType();
QEvent::Type commandEventType();

class ShellMessageEvent final : public QEvent {
public:
    ShellMessageEvent(unsigned message, std::uint32_t wParam, std::int64_t lParam)
        : QEvent(shellMessageEventType()), message_(message) {
        payload_.wParam = wParam;
        payload_.lParam = lParam;
    }
    ShellMessageEvent(unsigned message, ChannelPayload payload)
        : QEvent(shellMessageEventType()), message_(message), payload_(std::move(payload)) {}

    unsigned message() const { return message_; }
    ChannelPayload& payload() { return payload_; }

private:
    unsigned message_;
    ChannelPayload payload_;
};

class CommandEvent final : public QEvent {
public:
    explicit CommandEvent(unsigned id) : QEvent(commandEventType()), id_(id) {}
    unsigned id() const { return id_; }

private:
    unsigned id_;
};

// Text is bytes: Qt strings meet them as ISO 8859-1.
inline QString fromBytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string toBytes(const QString& text) { return text.toLatin1().toStdString(); }

// The registered numbers of the workbench's window messages.
unsigned updateToolbarMessage();
unsigned browserUpdateMessage();
inline constexpr unsigned kWmUserPlusOne = 0x0401;  // the monitors' channel message

}  // namespace workbench
