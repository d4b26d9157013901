// Where the local Service Provider listens, shared by the client library and dmispd.
#pragma once

#include <cstdint>
#include <string>

namespace dmi {

// Environment variables that name the local SP's socket and the default TCP port.
inline constexpr const char* kSocketVariable = "DMISPD_SOCKET";
inline constexpr const char* kPortVariable = "DMISPD_PORT";
inline constexpr std::uint16_t kDefaultPort = 7105;

// $DMISPD_SOCKET, else $XDG_RUNTIME_DIR/dmispd.sock, else /tmp/dmispd-<uid>.sock.
std::string defaultSocketPath();
// $DMISPD_PORT when it is a valid port, else 7105.
std::uint16_t defaultPort();

}  // namespace dmi
