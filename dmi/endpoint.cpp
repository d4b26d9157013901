/*
 * Works out the local socket path and TCP port from the environment on each call, treating a
 * variable set to empty text as unset.
 */
#include "endpoint.h"

#include <cstdlib>
#include <unistd.h>

namespace dmi {

std::string defaultSocketPath() {
    if (const char* s = std::getenv(kSocketVariable); s != nullptr && *s != '\0') return s;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r != nullptr && *r != '\0')
        return std::string(r) + "/dmispd.sock";
    return "/tmp/dmispd-" + std::to_string(::getuid()) + ".sock";
}

std::uint16_t defaultPort() {
    if (const char* s = std::getenv(kPortVariable); s != nullptr && *s != '\0') {
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        // The number must reach the end of the text: "7200" passes, "72x", "0" and "65536" give
        // kDefaultPort.
        if (end != nullptr && *end == '\0' && v > 0 && v < 65536) return static_cast<std::uint16_t>(v);
    }
    return kDefaultPort;
}

}  // namespace dmi
