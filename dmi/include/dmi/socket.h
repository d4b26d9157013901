// Small POSIX socket helpers shared by the client library, the Service Provider, dmictl and the
// dmi benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dmi::net {

// RAII owner of a file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

enum class ConnectResult { Ok, NoServer, BadAddress };

ConnectResult connectUnix(const std::string& path, Fd& out);
ConnectResult connectTcp(const std::string& host, std::uint16_t port, Fd& out);

// Whole-buffer send and receive; false on error or end of stream.
bool sendAll(int fd, const void* data, std::size_t n);
bool recvAll(int fd, void* data, std::size_t n);

// Wakes a thread blocked in recv on the socket (both directions shut down).
void shutdownBoth(int fd);

}  // namespace dmi::net
