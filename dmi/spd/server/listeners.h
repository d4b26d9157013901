// The SP's listeners: the Unix socket for local clients (in a private folder, see
// dmi/endpoint.h) and TCP for remote ones; and the data folder they serve.
#pragma once

#include "dmi/socket.h"

#include <cstdint>
#include <string>

namespace dmispd {

// Makes the folder and its parents (mode 0700); false when one cannot be made.
bool makeDirs(const std::string& path);
// Listens on the socket path; false with a message when its folder is not private, another SP
// answers there, or it cannot be bound.
bool listenUnix(const std::string& path, dmi::net::Fd& out, std::string& error);
// Listens on the IPv4 address and port (0: any free one, given back in `bound`).
bool listenTcp(const std::string& address, std::uint16_t port, dmi::net::Fd& out, std::uint16_t& bound,
               std::string& error);

}  // namespace dmispd
