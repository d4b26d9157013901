// Where the local Service Provider listens: the default socket path, its private folder (checked
// or made), and the default TCP port.
#include "endpoint.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>

namespace dmi {

std::string defaultSocketPath() {
    if (const char* s = std::getenv(kSocketVariable); s != nullptr && *s != '\0') return s;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r != nullptr && *r != '\0')
        return std::string(r) + "/dmispd.sock";
    return "/tmp/dmispd-" + std::to_string(::getuid()) + "/dmispd.sock";
}

namespace {

std::string folderOf(const std::string& socketPath) {
    const auto slash = socketPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : socketPath.substr(0, slash);
}

}  // namespace

bool privateSocketFolder(const std::string& socketPath, std::string& error) {
    const std::string folder = folderOf(socketPath);
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) return true;  // nothing can listen there
    if (!S_ISDIR(st.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        error = "the socket's folder " + folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = "the socket's folder " + folder + " may be written by other users";
        return false;
    }
    return true;
}

bool makeSocketFolder(const std::string& socketPath, std::string& error) {
    const std::string folder = folderOf(socketPath);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the socket's folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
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
