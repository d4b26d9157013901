// The wizard's test system: fresh "Wizard Board" components installed into an in-process
// Service Provider and into the connection's internal database under the same ids.
//
// The component: group 1 ComponentID (Manufacturer); group 2 "Settings", no keys (1 Mode
// read-write enumeration Off/On, 2 Serial read-only String, 3 Secret write-only Integer, 4 Stamp
// read-write Date, 5 Octets read-write Counter64, 6 Level read-write Integer); group 3 "Ports",
// keyed by 1 Index (Integer) and 2 Label (String), 3 Frames read-write Counter, 4 Big read-write
// Counter64, two rows {1, "alpha", 10, 1} and {3, a label of more than 50 characters, 30, 2}.
#pragma once

#include <string>
#include <vector>

#include "dmi/dmitypes.h"

struct DteConnection;

namespace workbench::test {

inline constexpr DmiId kSettingsGroup = 2;
inline constexpr DmiId kPortsGroup = 3;
inline constexpr char kLongLabel[] = "a label that is longer than fifty characters, truly!!";

std::string wizardBoardMif(const std::string& name);
// A component of the ComponentID group alone.
std::string bareBoardMif(const std::string& name);

struct Board {
    std::string name;
    std::string mif;
};

class WizardBoards {
public:
    // With the engine started and a Service Provider answering: installs each board into the
    // Service Provider, then opens the connection the tests use and installs the same
    // boards into its internal database with the Service Provider's ids. False with a reason.
    bool install(const std::string& folder, const std::vector<Board>& boards, std::string& error);

    DteConnection* connection = nullptr;
    std::vector<DmiId> ids;  // in the order of the boards
    std::vector<std::string> mifPaths;
};

}  // namespace workbench::test
