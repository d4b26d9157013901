// Built when net-snmp's development files are missing: the comparison says how to get them.
#include "snmp_peer.h"

namespace dmibench {

std::unique_ptr<SnmpPeer> SnmpPeer::start(const std::string&, std::string& error) {
    error = "this benchmark was built without net-snmp (scripts/bootstrap --bench installs libsnmp-dev and "
            "snmpd; then rebuild dmi_bench)";
    return nullptr;
}

}  // namespace dmibench
