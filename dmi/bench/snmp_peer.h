// The net-snmp comparison: an snmpd of the benchmark's own on a free UDP port of 127.0.0.1, and a
// synchronous GET loop through the net-snmp library in this process (what a net-snmp user writes
// to read one value at a time).
#pragma once

#include <memory>
#include <string>

namespace dmibench {

class SnmpPeer {
public:
    // Starts snmpd with a private configuration in `folder`; null with a message when net-snmp
    // is not installed (scripts/bootstrap --bench installs it) or snmpd does not answer.
    static std::unique_ptr<SnmpPeer> start(const std::string& folder, std::string& error);
    virtual ~SnmpPeer() = default;
    // GETs of sysName.0 per second for `seconds`, after the session is open; 0 when one fails.
    virtual double getLoop(double seconds) = 0;
};

}  // namespace dmibench
