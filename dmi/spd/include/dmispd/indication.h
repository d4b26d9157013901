// An indication the SP has to deliver: its code and the payload after handle and sender (see
// dmi/wire.h), with what subscriptions filter on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmispd {

enum class IndicationCode : std::uint32_t {
    Event = 1,
    ComponentAdded = 2,
    ComponentDeleted = 3,
    LanguageAdded = 4,
    LanguageDeleted = 5,
    GroupAdded = 6,
    GroupDeleted = 7,
    SubscriptionNotice = 8,
};

// Event severities of the filter's bit mask.
inline constexpr std::uint32_t kSeverityMonitor = 0x01;
inline constexpr std::uint32_t kSeverityInformation = 0x02;
inline constexpr std::uint32_t kSeverityOk = 0x04;
inline constexpr std::uint32_t kSeverityNonCritical = 0x08;
inline constexpr std::uint32_t kSeverityCritical = 0x10;
inline constexpr std::uint32_t kSeverityNonRecoverable = 0x20;

// A subscriber of remote indications: the subscription row's keys.
struct Subscriber {
    std::string rpc;        // "DCE RPC" or "ONC RPC"
    std::string transport;
    std::string address;    // as GetSubscriberAddress gave it
    std::uint32_t id = 0;   // the handle its indications carry
    bool operator==(const Subscriber&) const = default;
};

struct Indication {
    IndicationCode code = IndicationCode::Event;
    std::vector<std::uint8_t> body;  // the fields after the sender
    std::uint32_t compId = 0;        // the component it is about (0: none)
    std::string className;           // events: the class of the event's first row
    std::uint32_t severity = 0;      // events
    std::optional<Subscriber> target;  // notices: the one subscription they are about
};

}  // namespace dmispd
