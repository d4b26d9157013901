// Where the local Service Provider listens, shared by the client library and dmispd.
#pragma once

#include <cstdint>
#include <string>

namespace dmi {

// Environment variables that name the local SP's socket and the default TCP port.
inline constexpr const char* kSocketVariable = "DMISPD_SOCKET";
inline constexpr const char* kPortVariable = "DMISPD_PORT";
inline constexpr std::uint16_t kDefaultPort = 7105;

// $DMISPD_SOCKET, else $XDG_RUNTIME_DIR/dmispd.sock, else /tmp/dmispd-<uid>/dmispd.sock.
std::string defaultSocketPath();
// A local socket is trusted only in a folder that no other user can change: a folder owned by
// this process's user (or by root) that neither its group nor others may write. False with a
// message otherwise; any process that could write the folder could answer in the SP's place.
// A folder that does not exist passes: no socket can be in it.
bool privateSocketFolder(const std::string& socketPath, std::string& error);
// The folder of a socket, made (mode 0700) when it is missing.
bool makeSocketFolder(const std::string& socketPath, std::string& error);
// The TCP port $DMISPD_PORT names (0 included: for a server, any free port), 7105 when it is unset
// or empty; false with a message when it is not a port number.
bool defaultPort(std::uint16_t& port, std::string& error);

}  // namespace dmi
