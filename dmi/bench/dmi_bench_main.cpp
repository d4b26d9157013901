// dmi_bench: DmiGetAttribute round trips against a dmispd of its own, each figure beside its
// baseline measured in the same round: a net-snmp synchronous GET loop against snmpd, a raw
// round trip of the same frame sizes over the same kind of socket, and many client processes at
// once against as many raw pairs. Sides alternate their order from round to round; the report
// gives each ratio's minimum, median and maximum over the rounds.
//
// Usage: dmi_bench [--rounds N] [--seconds S] [--clients N] [--dmispd PATH]
//        (defaults 5 rounds, 1 s, 50 clients, the dmispd built beside it)
#include "peers.h"
#include "snmp_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using dmibench::Address;

struct Side {
    std::string name;
    std::function<double()> measure;
};

struct Comparison {
    std::string name;
    double goal;
    Side project;
    Side baseline;
    std::vector<double> ratios;
    std::vector<double> projectRates;
    std::vector<double> baselineRates;
};

std::string selfPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The TCP port dmispd printed in its first line ("..., tcp 127.0.0.1:PORT").
std::uint16_t portOf(const std::string& line) {
    const auto at = line.rfind(':');
    return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::atoi(line.c_str() + at + 1));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--child") return dmibench::childMain({args.begin() + 1, args.end()});
    int rounds = 5, clients = 50;
    double seconds = 1;
    std::string dmispd = DMISPD_PROGRAM;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds") rounds = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--seconds") seconds = std::max(0.1, std::atof(args[i + 1].c_str()));
        else if (args[i] == "--clients") clients = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--dmispd") dmispd = args[i + 1];
    }
    const std::string self = selfPath();
    char pattern[] = "/tmp/dmibench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) return 1;
    const std::string dir = made;

    // The Service Provider, in a process of its own as users run it.
    Address spLocal;
    spLocal.path = dir + "/sp.sock";
    dmibench::Child sp = dmibench::spawn(dmispd, {"--data", dir + "/data", "--socket", spLocal.path, "--port", "0"});
    Address spTcp;
    spTcp.local = false;
    spTcp.port = portOf(sp.readLine());
    // Raw servers answering the same frame sizes.
    Address rawLocal;
    rawLocal.path = dir + "/raw.sock";
    dmibench::Child rawUnix = dmibench::spawn(self, {"--child", "raw-server", rawLocal.text()});
    rawUnix.readLine();
    dmibench::Child rawTcpServer = dmibench::spawn(self, {"--child", "raw-server", "tcp:0"});
    const Address rawTcp = Address::parse(rawTcpServer.readLine().substr(10));
    std::string snmpError;
    auto snmp = dmibench::SnmpPeer::start(dir, snmpError);
    if (spTcp.port == 0) {
        std::fprintf(stderr, "dmi_bench: dmispd did not start\n");
        return 1;
    }
    std::printf("frames: request %zu bytes, reply %zu bytes; %d rounds of %.1f s a side\n",
                dmibench::requestBytes(), dmibench::replyBytes(), rounds, seconds);

    const Side dmiLocal{"DmiGetAttribute, local socket", [&] { return dmibench::dmiLoop(spLocal, seconds); }};
    std::vector<Comparison> comparisons;
    if (snmp)
        comparisons.push_back({"one client: dmispd / snmpd GET", 1.2, dmiLocal,
                               {"net-snmp synchronous GET", [&] { return snmp->getLoop(seconds); }}});
    else
        std::printf("net-snmp comparison left out: %s\n", snmpError.c_str());
    comparisons.push_back({"one client: dmispd / raw AF_UNIX", 0.6, dmiLocal,
                           {"raw AF_UNIX round trip", [&] { return dmibench::rawLoop(rawLocal, seconds); }}});
    comparisons.push_back({"one client: dmispd / raw TCP", 0.6,
                           {"DmiGetAttribute, TCP 127.0.0.1", [&] { return dmibench::dmiLoop(spTcp, seconds); }},
                           {"raw TCP round trip", [&] { return dmibench::rawLoop(rawTcp, seconds); }}});
    const std::string many = std::to_string(clients) + " processes";
    comparisons.push_back(
        {many + ": dmispd / raw pairs", 0.4,
         {"DmiGetAttribute, " + many, [&] { return dmibench::manyClients(self, "dmi-client", spLocal, clients, seconds); }},
         {"raw AF_UNIX, " + many, [&] { return dmibench::manyClients(self, "raw-client", rawLocal, clients, seconds); }}});

    for (int r = 0; r < rounds; ++r) {
        for (auto& c : comparisons) {
            double a = 0, b = 0;
            if (r % 2 == 0) {
                a = c.project.measure();
                b = c.baseline.measure();
            } else {
                b = c.baseline.measure();
                a = c.project.measure();
            }
            c.projectRates.push_back(a);
            c.baselineRates.push_back(b);
            c.ratios.push_back(b > 0 ? a / b : 0);
            std::printf("round %d  %-40s %10.0f/s  %-32s %10.0f/s  ratio %.3f\n", r + 1, c.project.name.c_str(), a,
                        c.baseline.name.c_str(), b, c.ratios.back());
            std::fflush(stdout);
        }
    }
    std::printf("\n%-40s %6s %8s %8s %8s   %12s %12s\n", "ratio", "goal", "min", "median", "max", "project/s",
                "baseline/s");
    for (const auto& c : comparisons) {
        const auto [lo, hi] = std::minmax_element(c.ratios.begin(), c.ratios.end());
        std::printf("%-40s %6.2f %8.3f %8.3f %8.3f   %12.0f %12.0f\n", c.name.c_str(), c.goal, *lo, median(c.ratios),
                    *hi, median(c.projectRates), median(c.baselineRates));
    }
    snmp.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
