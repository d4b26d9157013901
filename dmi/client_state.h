// The client library's state, in one place: open links by endpoint, sessions by handle, the
// connection that DmiRegister uses, and the indication table.
#pragma once

#include "dmi/dmitypes.h"
#include "dmi/wire.h"
#include "link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dmi::client {

// The endpoint a connection description names; 0x501 for one that names nothing usable.
DmiErrorStatus resolve(const ConnectionInfo* info, Endpoint& out);
Endpoint localEndpoint();

// A live link to the endpoint, opened when there is none.
std::shared_ptr<Link> linkTo(const Endpoint& where, DmiErrorStatus& status);

// Sessions: library handles (never 0 or 0xbad0beef, never reused) over SP handles.
DmiHandle addSession(std::shared_ptr<Link> link, std::uint32_t spHandle);
bool findSession(DmiHandle handle, std::shared_ptr<Link>& link, std::uint32_t& spHandle);
// The serial of the session's link; 0 for a handle that names no session.
std::uint32_t sessionLink(DmiHandle handle);
void removeSession(DmiHandle handle);
// A fresh library handle from the same sequence (instrumentation registrations).
DmiHandle allocateHandle();

// The connection DmiRegister uses.
void setCurrent(const std::optional<Endpoint>& where);
std::optional<Endpoint> current();

// Opens a management session on the SP at the endpoint.
DmiErrorStatus registerAt(const Endpoint& where, DmiHandle* handle);

// This process's subscriber address.
const std::string& subscriberAddress();

// A request on a session: 0x203 for an unknown handle, a transport status, or 0 with the reply
// payload (its first field is the SP's status).
DmiErrorStatus roundTrip(DmiHandle handle, wire::Command command,
                         const std::function<void(wire::Writer&)>& args,
                         std::vector<std::uint8_t>& reply);

// Unasked frames from any link (indications, instrumentation calls), on that link's reader.
void onUnasked(Link& link, wire::FrameKind kind, std::uint32_t requestId, std::vector<std::uint8_t> payload);

// An instrumentation call from the SP on the link: queued on its registration's own thread, or
// refused (false) when the link holds no such registration.
bool dispatchCiCall(const std::shared_ptr<Link>& link, std::uint32_t requestId,
                    std::vector<std::uint8_t>& payload);

}  // namespace dmi::client
