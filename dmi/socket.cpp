// The POSIX socket helpers: the owned descriptor, Unix and TCP connects, and whole sends and
// receives.
#include "dmi/socket.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dmi::net {

Fd& Fd::operator=(Fd&& o) noexcept {
    // Without this check, moving an Fd onto itself would close its descriptor.
    if (this != &o) {
        reset();
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd() { reset(); }

// Gives up ownership: the caller must now close the descriptor, and this object's destructor no
// longer will.
int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

ConnectResult connectUnix(const std::string& path, Fd& out) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than sun_path so that a zero byte from the cleared struct still
    // ends it: with 108 bytes, 107 characters fit.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return ConnectResult::BadAddress;
    std::memcpy(addr.sun_path, path.data(), path.size());
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return ConnectResult::NoServer;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return ConnectResult::NoServer;
    out = std::move(fd);
    return ConnectResult::Ok;
}

ConnectResult connectTcp(const std::string& host, std::uint16_t port, Fd& out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // A name that does not resolve counts as a bad address, not as a missing server.
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return ConnectResult::BadAddress;
    ConnectResult result = ConnectResult::NoServer;
    // Tries the addresses in the order given until one connects; a failed attempt's socket closes
    // as fd leaves scope.
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.valid()) continue;
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0) {
            int one = 1;
            ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            out = std::move(fd);
            result = ConnectResult::Ok;
            break;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

bool sendAll(int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here; otherwise SIGPIPE could end
        // the process.
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool recvAll(int fd, void* data, std::size_t n) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        // Covers the peer closing (0), errors, and a receive timeout if one is set. Bytes already
        // read stay in the buffer, but the caller is not told how many.
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// Wakes a thread blocked in recv on this socket; the descriptor still belongs to its Fd, which
// closes it later.
void shutdownBoth(int fd) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace dmi::net
