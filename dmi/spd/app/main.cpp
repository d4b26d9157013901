// dmispd: the DMI Service Provider daemon. Every bound it keeps is an option with its default.
#include "dmispd/server.h"

#include "endpoint.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// A numeric option: its name, what it sets, the largest value it takes.
struct Setting {
    const char* name;
    const char* help;
    unsigned long long max;
    std::function<void(unsigned long long)> set;
    std::function<unsigned long long()> get;
};

std::vector<Setting> settings(dmispd::ServerOptions& o) {
    auto u32 = [](std::uint32_t& field) {
        return std::make_pair([&field](unsigned long long v) { field = static_cast<std::uint32_t>(v); },
                              [&field] { return static_cast<unsigned long long>(field); });
    };
    auto size = [](std::size_t& field) {
        return std::make_pair([&field](unsigned long long v) { field = static_cast<std::size_t>(v); },
                              [&field] { return static_cast<unsigned long long>(field); });
    };
    auto uns = [](unsigned& field) {
        return std::make_pair([&field](unsigned long long v) { field = static_cast<unsigned>(v); },
                              [&field] { return static_cast<unsigned long long>(field); });
    };
    std::vector<Setting> out;
    auto add = [&out](const char* name, const char* help, unsigned long long max, auto access) {
        out.push_back(Setting{name, help, max, access.first, access.second});
    };
    add("--io-threads", "event loops that read and answer clients (0: one per processor, at most 16)", 64,
        uns(o.ioThreads));
    add("--workers", "threads for requests that may wait: installs, stored changes, instrumentation", 256,
        uns(o.workers));
    add("--max-clients", "connections at once", 100000, u32(o.maxClients));
    add("--local-slots", "connections kept for the local socket (TCP gets the rest)", 100000, u32(o.localSlots));
    add("--greeting-ms", "a connection that has not greeted by then is closed", 3600000, u32(o.greetingMs));
    add("--idle-ms", "a connection without sessions or registrations, silent this long, is closed (0: never)",
        86400000, u32(o.idleMs));
    add("--requests-in-flight", "requests of one client read and not yet answered; then it is not read", 100000,
        u32(o.requestsInFlight));
    add("--output-bytes", "answers and indications one client has not taken; past it the client is closed",
        1ull << 32, size(o.outputBytes));
    add("--send-timeout-ms", "a client whose queued output does not drain for this long is closed", 3600000,
        u32(o.sendTimeoutMs));
    add("--held-input-bytes", "bytes of unfinished frames of all clients together; the client past it is closed",
        1ull << 34, size(o.heldInputBytes));
    add("--sessions-per-client", "open sessions of one connection (0: no bound; past it 0x204)", 1000000,
        u32(o.limits.sessionsPerClient));
    add("--registrations-per-client", "instrumentation registrations of one connection (past it 0x204)", 1000000,
        u32(o.limits.registrationsPerClient));
    out.push_back(Setting{"--remote-database-bytes",
                          "stored size past which TCP clients add nothing (0x204; 0: no bound)", 1ull << 40,
                          [&o](unsigned long long v) { o.limits.remoteDatabaseBytes = v; },
                          [&o] { return static_cast<unsigned long long>(o.limits.remoteDatabaseBytes); }});
    add("--ci-timeout-ms", "an instrumentation call not answered by then fails with 0x10B", 3600000,
        u32(o.ciTimeoutMs));
    add("--sweep-ms", "how often subscriptions are checked for expiry", 3600000, u32(o.sweepMs));
    add("--list-page-size", "most entries of one component, group or attribute list reply (0: no limit)", 1000000,
        u32(o.listPageSize));
    return out;
}

void usage(std::FILE* out, const std::vector<Setting>& bounds) {
    std::fprintf(out,
                 "Usage: dmispd [options]\n"
                 "The DMI 2.0 Service Provider: answers management commands from local clients\n"
                 "on a Unix socket and from remote clients over TCP.\n\n"
                 "  --data DIR       data folder with the component database\n"
                 "                   (default $DMISPD_DATA, else $XDG_DATA_HOME/velt2/dmispd,\n"
                 "                   else ~/.local/share/velt2/dmispd)\n"
                 "  --socket PATH    Unix socket for local clients (default $DMISPD_SOCKET,\n"
                 "                   else $XDG_RUNTIME_DIR/dmispd.sock, else /tmp/dmispd-UID/dmispd.sock);\n"
                 "                   its folder must be one no other user may write\n"
                 "  --port N         TCP port for remote clients (default $DMISPD_PORT, else 7105;\n"
                 "                   0, also as DMISPD_PORT=0, picks a free port and prints it)\n"
                 "  --address A      IPv4 address to listen on (default 127.0.0.1)\n"
                 "  --no-tcp         no TCP listener\n"
                 "  --test-faults    accept the test fault switch (for tests only)\n"
                 "  --help           this text\n\n"
                 "Bounds (each a number; the default in brackets):\n");
    for (const Setting& s : bounds) std::fprintf(out, "  %-27s %s [%llu]\n", s.name, s.help, s.get());
}

bool number(const char* text, unsigned long long max, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && text[0] != '-' && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    dmispd::ServerOptions options;
    options.dataDir = dmispd::defaultDataDir();
    options.socketPath = dmi::defaultSocketPath();
    const std::vector<Setting> bounds = settings(options);

    bool portGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long n = 0;
        const Setting* bound = nullptr;
        for (const Setting& s : bounds)
            if (arg == s.name) bound = &s;
        if (arg == "--help" || arg == "-h") {
            usage(stdout, bounds);
            return 0;
        } else if (bound != nullptr && hasValue && number(argv[i + 1], bound->max, n)) {
            bound->set(n);
            ++i;
        } else if (arg == "--data" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--socket" && hasValue) {
            options.socketPath = argv[++i];
        } else if (arg == "--port" && hasValue && number(argv[i + 1], 65535, n)) {
            options.tcpPort = static_cast<std::uint16_t>(n);
            portGiven = true;
            ++i;
        } else if (arg == "--address" && hasValue) {
            options.tcpAddress = argv[++i];
        } else if (arg == "--no-tcp") {
            options.tcp = false;
        } else if (arg == "--test-faults") {
            options.faults = true;
        } else {
            std::fprintf(stderr, "dmispd: unknown or incomplete option %s\n", arg.c_str());
            usage(stderr, bounds);
            return 2;
        }
    }
    if (options.workers == 0) options.workers = 1;

    std::string portError;
    if (!portGiven && !dmi::defaultPort(options.tcpPort, portError)) {
        std::fprintf(stderr, "dmispd: %s\n", portError.c_str());
        return 2;
    }

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (options.tcp && options.tcpAddress != "127.0.0.1")
        std::fprintf(stderr, "dmispd: warning: remote clients are not authenticated; anyone who can "
                             "reach %s:%u can manage this Service Provider\n",
                     options.tcpAddress.c_str(), options.tcpPort);

    std::string error;
    auto server = dmispd::Server::start(options, error);
    if (!server) {
        std::fprintf(stderr, "dmispd: %s\n", error.c_str());
        return 1;
    }
    std::printf("dmispd: data %s, socket %s", options.dataDir.c_str(), options.socketPath.c_str());
    if (options.tcp) std::printf(", tcp %s:%u", options.tcpAddress.c_str(), server->tcpPort());
    std::printf("\n");
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server->stop();
    return 0;
}
