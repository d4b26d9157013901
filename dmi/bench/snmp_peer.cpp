// The net-snmp comparison peer: an snmpd of the benchmark's own on a free UDP port, and the
// synchronous GET loop through the net-snmp library.
#include "snmp_peer.h"

#include "bench_clock.h"
#include "peers.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace dmibench {

namespace {

// A free UDP port of 127.0.0.1 (free when asked; snmpd takes it at once).
std::uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

const char* snmpdProgram() {
    for (const char* p : {"/usr/sbin/snmpd", "/usr/local/sbin/snmpd"})
        if (::access(p, X_OK) == 0) return p;
    return nullptr;
}

class NetSnmpPeer : public SnmpPeer {
public:
    NetSnmpPeer(Child daemon, void* session) : daemon_(std::move(daemon)), session_(session) {}
    ~NetSnmpPeer() override { snmp_sess_close(session_); }

    double getLoop(double seconds) override { return ratePerSecond(seconds, [this] { return getOnce(); }); }

    bool getOnce() {
        static const oid sysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
        snmp_add_null_var(pdu, sysName, sizeof sysName / sizeof sysName[0]);
        netsnmp_pdu* response = nullptr;
        const int status = snmp_sess_synch_response(session_, pdu, &response);
        const bool ok = status == STAT_SUCCESS && response != nullptr && response->errstat == SNMP_ERR_NOERROR &&
                        response->variables != nullptr && response->variables->type == ASN_OCTET_STR;
        if (response != nullptr) snmp_free_pdu(response);
        return ok;
    }

private:
    Child daemon_;
    void* session_;
};

}  // namespace

std::unique_ptr<SnmpPeer> SnmpPeer::start(const std::string& folder, std::string& error) {
    const char* program = snmpdProgram();
    if (program == nullptr) {
        error = "snmpd is not installed (scripts/bootstrap --bench installs it)";
        return nullptr;
    }
    const std::uint16_t port = freeUdpPort();
    const std::string conf = folder + "/snmpd.conf";
    std::ofstream(conf) << "agentaddress udp:127.0.0.1:" << port << "\n"
                        << "rocommunity public 127.0.0.1\n"
                        << "sysname dmibench\n";
    ::setenv("MIBS", "", 1);  // numeric names only: neither side reads MIB files
    Child daemon = spawn(program, {"-f", "-Lf", folder + "/snmpd.log", "-C", "-c", conf, "-p", folder + "/snmpd.pid"});
    if (!daemon.valid()) {
        error = "snmpd did not start";
        return nullptr;
    }
    ::setenv("SNMPCONFPATH", folder.c_str(), 1);
    init_snmp("dmibench");
    netsnmp_session settings;
    snmp_sess_init(&settings);
    const std::string peer = "udp:127.0.0.1:" + std::to_string(port);
    settings.peername = const_cast<char*>(peer.c_str());
    settings.version = SNMP_VERSION_2c;
    static char community[] = "public";
    settings.community = reinterpret_cast<u_char*>(community);
    settings.community_len = sizeof community - 1;
    settings.timeout = 1000000;  // 1 s
    settings.retries = 0;
    void* session = snmp_sess_open(&settings);
    if (session == nullptr) {
        error = "net-snmp cannot open a session";
        return nullptr;
    }
    auto self = std::make_unique<NetSnmpPeer>(std::move(daemon), session);
    for (int i = 0; i < 100; ++i) {
        if (self->getOnce()) return self;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "snmpd does not answer on " + peer;
    return nullptr;
}

}  // namespace dmibench
