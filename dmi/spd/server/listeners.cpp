// The SP's listeners: the Unix socket in its private folder, the TCP port, and the data folder.
#include "listeners.h"

#include "endpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dmispd {

namespace net = dmi::net;

bool makeDirs(const std::string& path) {
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            const std::string at = path.substr(0, i);
            if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool listenUnix(const std::string& path, net::Fd& out, std::string& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    std::string why;
    if (!dmi::makeSocketFolder(path, why) || !dmi::privateSocketFolder(path, why)) {
        error = "cannot listen on " + path + ": " + why;
        return false;
    }
    net::Fd probe;
    if (net::connectUnix(path, probe) == net::ConnectResult::Ok) {
        error = "a Service Provider already answers on " + path;
        return false;
    }
    ::unlink(path.c_str());
    net::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const mode_t old = ::umask(0077);
    const bool bound = fd.valid() && ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd.get(), 512) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        return false;
    }
    out = std::move(fd);
    return true;
}

bool listenTcp(const std::string& address, std::uint16_t port, net::Fd& out, std::uint16_t& bound,
               std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    net::Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int one = 1;
    if (fd.valid()) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.get(), 512) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.sin_port);
    out = std::move(fd);
    return true;
}

}  // namespace dmispd
