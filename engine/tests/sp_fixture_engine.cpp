// The engine tests' in-process Service Provider, local or over TCP, with its restart and test
// faults.
#include "sp_fixture_engine.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "dmi/wire.h"

namespace enginetest {

// Starts a provider whose data and socket both lie in a fresh temporary folder, and sets
// DMISPD_SOCKET to that socket for the whole process. A failure does not throw: error_ is set and
// server_ may stay null, so check running() before setFault or server(), which dereference it. The
// options are kept for restart; the destructor stops the server before it removes the folder.
LocalSp::LocalSp(bool tcp)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-sp-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a terminating
    // NUL.
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = buffer.data();
    const std::string socket = folder_ + "/sp.sock";
    ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
    options_.dataDir = folder_ + "/data";
    options_.socketPath = socket;
    options_.tcp = tcp;
    options_.tcpPort = 0;
    options_.faults = true;
    options_.workers = 64;
    server_ = dmispd::Server::start(options_, error_);
}

std::string LocalSp::remoteTarget() const
{
    return "127.0.0.1:" + std::to_string(server_ != nullptr ? server_->tcpPort() : 0);
}

bool LocalSp::restart()
{
    if (server_) {
        server_->stop();
        server_.reset();
    }
    server_ = dmispd::Server::start(options_, error_);
    return server_ != nullptr;
}

LocalSp::~LocalSp()
{
    if (server_) {
        server_->stop();
        server_.reset();
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void LocalSp::setFault(std::uint32_t command, DmiErrorStatus status, std::uint32_t count, std::uint32_t delayMs)
{
    // Calls the service's handler directly, without a socket. The values go in as 32-bit numbers
    // in this order, and args must outlive the reader over it.
    std::vector<std::uint8_t> args;
    for (std::uint32_t v : {command, status, count, delayMs}) {
        dmi::wire::putU32(args, v);
    }
    dmi::wire::Reader reader(args.data(), args.size());
    dmi::wire::Writer out(dmi::wire::FrameKind::Reply, 0);
    dmispd::ClientInfo client;
    server_->service().handle(client, dmi::wire::Command::SetFault, 0, reader, out);
}

}  // namespace enginetest
