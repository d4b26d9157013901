// DmiGetAttribute round trips per second against a local Service Provider, from 1 and 50
// client threads sharing one session.
#include "dmi/dmilink.h"
#include "dmispd/server.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Runs a server in a fresh temporary directory and registers one client session with it through a
// Unix socket.
struct LocalSp {
    std::string dir;
    std::unique_ptr<dmispd::Server> server;
    DmiHandle handle = 0;

    LocalSp() {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/dmibench-XXXXXX";
        dir = ::mkdtemp(pattern);
        const std::string socket = dir + "/sp.sock";
        ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
        dmispd::ServerOptions o;
        o.dataDir = dir + "/data";
        o.socketPath = socket;
        o.tcp = false;
        std::string error;
        server = dmispd::Server::start(o, error);
        if (!server || DmiRegister(&handle) != 0) std::abort();
    }
    ~LocalSp() {
        // The session is closed while the server can still answer, and the files go after it has
        // stopped.
        DmiUnregister(handle);
        server->stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The static is built once even when 50 threads arrive together, so they all share one handle.
LocalSp& sp() {
    static LocalSp s;
    return s;
}

// Component 1, group 1, attribute 2: the Service Provider's product name.
void BM_DmiGetAttribute(benchmark::State& state) {
    const DmiHandle h = sp().handle;
    for (auto _ : state) {
        DmiDataUnion* value = nullptr;
        if (DmiGetAttribute(h, 1, 1, 2, nullptr, &value) != 0) state.SkipWithError("get failed");
        ReleaseDmiDataUnion(value, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

// Rates use wall-clock time, since a client mostly waits for replies.
BENCHMARK(BM_DmiGetAttribute)->Threads(1)->Threads(50)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
