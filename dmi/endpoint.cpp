#include "endpoint.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace dmi {

std::string defaultSocketPath() {
    if (const char* s = std::getenv(kSocketVariable); s != nullptr && *s != '\0') return s;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r != nullptr && *r != '\0')
        return std::string(r) + "/dmispd.sock";
    return "/tmp/dmispd-" + std::to_string(::getuid()) + ".sock";
}

bool defaultPort(std::uint16_t& port, std::string& error) {
    port = kDefaultPort;
    const char* s = std::getenv(kPortVariable);
    if (s == nullptr || *s == '\0') return true;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(s, &end, 10);
    if (*s < '0' || *s > '9' || *end != '\0' || errno != 0 || v > 65535) {
        error = std::string(kPortVariable) + "=" + s + " is not a TCP port number (0 to 65535)";
        return false;
    }
    port = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace dmi
