// dmispd: the DMI Service Provider daemon.
#include "dmispd/server.h"

#include "endpoint.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: dmispd [options]\n"
                 "The DMI 2.0 Service Provider: answers management commands from local clients\n"
                 "on a Unix socket and from remote clients over TCP.\n\n"
                 "  --data DIR       data folder with the component database\n"
                 "                   (default $DMISPD_DATA, else $XDG_DATA_HOME/velt2/dmispd,\n"
                 "                   else ~/.local/share/velt2/dmispd)\n"
                 "  --socket PATH    Unix socket for local clients (default $DMISPD_SOCKET,\n"
                 "                   else $XDG_RUNTIME_DIR/dmispd.sock, else /tmp/dmispd-UID.sock)\n"
                 "  --port N         TCP port for remote clients (default $DMISPD_PORT, else 7105;\n"
                 "                   0, also as DMISPD_PORT=0, picks a free port and prints it)\n"
                 "  --address A      IPv4 address to listen on (default 127.0.0.1)\n"
                 "  --no-tcp         no TCP listener\n"
                 "  --workers N      threads that run requests (default 8)\n"
                 "  --test-faults    accept the test fault switch (for tests only)\n"
                 "  --help           this text\n");
}

bool number(const char* text, unsigned long max, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    dmispd::ServerOptions options;
    options.dataDir = dmispd::defaultDataDir();
    options.socketPath = dmi::defaultSocketPath();

    bool portGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long n = 0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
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
        } else if (arg == "--workers" && hasValue && number(argv[i + 1], 256, n) && n > 0) {
            options.workers = static_cast<unsigned>(n);
            ++i;
        } else if (arg == "--test-faults") {
            options.faults = true;
        } else {
            std::fprintf(stderr, "dmispd: unknown or incomplete option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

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
