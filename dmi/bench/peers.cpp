// The dmi benchmark's peers: its own dmispd, raw echo servers, the client loops that count
// round trips, and the child processes that run those loops for the many-client figures.
#include "peers.h"

#include "bench_clock.h"
#include "dmi/dmilink.h"
#include "dmi/socket.h"
#include "dmi/wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace dmibench {

namespace {

void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(const Address& a) {
    if (a.local) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, a.path.c_str(), sizeof addr.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        ::close(fd);
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(a.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    noDelay(fd);
    return fd;
}

// A listener on the address (TCP port 0: a free one, written back).
int listenOn(Address& a) {
    if (a.local) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, a.path.c_str(), sizeof addr.sun_path - 1);
        ::unlink(a.path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) return -1;
        return fd;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(a.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) return -1;
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    a.port = ntohs(addr.sin_port);
    return fd;
}

// A management session on the SP at the address; 0 when none opens.
DmiHandle sessionAt(const Address& sp) {
    DmiHandle h = 0;
    if (sp.local) {
        ::setenv("DMISPD_SOCKET", sp.path.c_str(), 1);
        return DmiRegister(&h) == 0 ? h : 0;
    }
    const std::string target = "127.0.0.1:" + std::to_string(sp.port);
    ConnectionInfo* info = NewConnectionInfo(target.c_str(), "dce", "ncacn_ip_tcp", 0, nullptr);
    const DmiErrorStatus s = RegisterOverConnection(&h, info);
    ReleaseConnectionInfo(info, 0);
    return s == 0 ? h : 0;
}

// Component 1, group 1, attribute 2: the SP's product name.
bool getProduct(DmiHandle h) {
    DmiDataUnion* v = nullptr;
    const bool ok = DmiGetAttribute(h, 1, 1, 2, nullptr, &v) == 0;
    ReleaseDmiDataUnion(v, 0);
    return ok;
}

double dmiRate(DmiHandle h, double seconds) {
    return h == 0 ? 0 : ratePerSecond(seconds, [h] { return getProduct(h); });
}

double rawRate(int fd, double seconds) {
    if (fd < 0) return 0;
    std::vector<std::uint8_t> request(requestBytes(), 1), reply(replyBytes());
    return ratePerSecond(seconds, [&] { return dmi::net::sendAll(fd, request.data(), request.size()) && dmi::net::recvAll(fd, reply.data(), reply.size()); });
}

int rawServer(Address a) {
    const int listener = listenOn(a);
    if (listener < 0) return 1;
    std::printf("listening %s\n", a.text().c_str());
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!a.local) noDelay(fd);
        std::thread([fd] {
            std::vector<std::uint8_t> request(requestBytes()), reply(replyBytes(), 2);
            while (dmi::net::recvAll(fd, request.data(), request.size()) && dmi::net::sendAll(fd, reply.data(), reply.size())) {
            }
            ::close(fd);
        }).detach();
    }
}

// A client child: set up, "ready", wait for "go", run, print the rate.
template <typename Run>
int clientChild(Run&& run) {
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 1;
    std::printf("%.3f\n", run());
    std::fflush(stdout);
    return 0;
}

}  // namespace

std::string Address::text() const { return local ? "unix:" + path : "tcp:" + std::to_string(port); }

Address Address::parse(const std::string& text) {
    Address a;
    if (text.rfind("unix:", 0) == 0) {
        a.path = text.substr(5);
    } else {
        a.local = false;
        a.port = static_cast<std::uint16_t>(std::atoi(text.c_str() + 4));
    }
    return a;
}

Child::Child(Child&& o) noexcept : pid_(o.pid_), out_(o.out_), in_(o.in_) { o.pid_ = o.out_ = o.in_ = -1; }

Child& Child::operator=(Child&& o) noexcept {
    if (this != &o) {
        this->~Child();
        pid_ = o.pid_;
        out_ = o.out_;
        in_ = o.in_;
        o.pid_ = o.out_ = o.in_ = -1;
    }
    return *this;
}

Child::~Child() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = in_ = out_ = -1;
}

std::string Child::readLine() {
    std::string line;
    char c = 0;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

bool Child::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    return ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int Child::wait() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
}

Child spawn(const std::string& program, const std::vector<std::string>& args) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int r = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (r != 0) {
        ::close(out[0]);
        ::close(in[1]);
        return {};
    }
    return Child(pid, out[0], in[1]);
}

std::size_t requestBytes() {
    dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
    w.u32(static_cast<std::uint32_t>(dmi::wire::Command::GetAttribute));
    w.u32(1);
    w.u32(1);
    w.u32(1);
    w.u32(2);
    w.attributeValues(nullptr);
    return w.finish().size();
}

std::size_t replyBytes() {
    dmi::wire::Writer w(dmi::wire::FrameKind::Reply, 1);
    w.u32(0);                          // status
    w.u8(1);                           // a value
    w.u32(DMI_DATATYPE_DISPLAYSTRING);
    w.text("dmispd");
    return w.finish().size();
}

double dmiLoop(const Address& sp, double seconds) {
    const DmiHandle h = sessionAt(sp);
    const double rate = dmiRate(h, seconds);
    if (h != 0) DmiUnregister(h);
    return rate;
}

double rawLoop(const Address& server, double seconds) {
    const int fd = connectTo(server);
    const double rate = rawRate(fd, seconds);
    if (fd >= 0) ::close(fd);
    return rate;
}

int childMain(const std::vector<std::string>& args) {
    if (args.size() >= 2 && args[0] == "raw-server") return rawServer(Address::parse(args[1]));
    if (args.size() < 3) return 2;
    const Address target = Address::parse(args[1]);
    const double seconds = std::atof(args[2].c_str());
    if (args[0] == "dmi-client") {
        const DmiHandle h = sessionAt(target);
        return clientChild([&] { return dmiRate(h, seconds); });
    }
    if (args[0] == "raw-client") {
        const int fd = connectTo(target);
        return clientChild([&] { return rawRate(fd, seconds); });
    }
    return 2;
}

double manyClients(const std::string& self, const std::string& mode, const Address& target, int clients,
                   double seconds) {
    std::vector<Child> children;
    for (int i = 0; i < clients; ++i)
        children.push_back(spawn(self, {"--child", mode, target.text(), std::to_string(seconds)}));
    for (auto& c : children)
        if (!c.valid() || c.readLine() != "ready") return 0;
    for (auto& c : children) c.writeLine("go");
    double sum = 0;
    for (auto& c : children) {
        const std::string line = c.readLine();
        if (line.empty()) return 0;
        sum += std::atof(line.c_str());
        c.wait();
    }
    return sum;
}

}  // namespace dmibench
