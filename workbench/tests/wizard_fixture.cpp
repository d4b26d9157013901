// The wizard's test system.
#include "wizard_fixture.h"

#include <fstream>

#include "engine/dte_connection.h"
#include "engine/dte_database.h"
#include "engine/dte_install.h"

namespace workbench::test {

namespace {

// The component's opening and its ComponentID group, which every board has.
std::string openingOf(const std::string& name) {
    // The component is left open here: the caller adds its groups, if it has any, and the closing
    // "End Component".
    return "Start Component\n"
           "  Name = \"" +
           name +
           "\"\n"
           "  Start Group\n    Name = \"ComponentID\"\n    Class = \"DMTF|ComponentID|001\"\n    ID = 1\n"
           "    Start Attribute\n      Name = \"Manufacturer\"\n      ID = 1\n      Access = Read-Only\n"
           "      Type = String(32)\n      Value = \"Wizard Ltd\"\n    End Attribute\n"
           "  End Group\n";
}

}  // namespace

std::string wizardBoardMif(const std::string& name) {
    // The first "Ports" block has a key but no ID, so it is only a template; the table after it,
    // of the same class, brings ID 3 and the rows. Secret has no value because it is write-only.
    // The long label has 53 characters, which fits String(64) but is too long for the wizard's row
    // line.
    return openingOf(name) +
           "  Start Group\n    Name = \"Settings\"\n    Class = \"WIZ|Settings|001\"\n    ID = 2\n"
           "    Start Attribute\n      Name = \"Mode\"\n      ID = 1\n      Access = Read-Write\n"
           "      Type = Start Enum\n        1 = \"Off\"\n        2 = \"On\"\n      End Enum\n      Value = 2\n"
           "    End Attribute\n"
           "    Start Attribute\n      Name = \"Serial\"\n      ID = 2\n      Access = Read-Only\n"
           "      Type = String(16)\n      Value = \"s1\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Secret\"\n      ID = 3\n      Access = Write-Only\n"
           "      Type = Integer\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Stamp\"\n      ID = 4\n      Access = Read-Write\n"
           "      Type = Date\n      Value = \"19990101000000.000000+000\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Octets\"\n      ID = 5\n      Access = Read-Write\n"
           "      Type = Counter64\n      Value = 5\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Level\"\n      ID = 6\n      Access = Read-Write\n"
           "      Type = Integer\n      Value = 7\n    End Attribute\n"
           "  End Group\n"
           "  Start Group\n    Name = \"Ports\"\n    Class = \"WIZ|Ports|001\"\n    Key = 1, 2\n"
           "    Start Attribute\n      Name = \"Index\"\n      ID = 1\n      Access = Read-Only\n"
           "      Type = Integer\n      Value = 0\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Label\"\n      ID = 2\n      Access = Read-Write\n"
           "      Type = String(64)\n      Value = \"\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Frames\"\n      ID = 3\n      Access = Read-Write\n"
           "      Type = Counter\n      Value = 0\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Big\"\n      ID = 4\n      Access = Read-Write\n"
           "      Type = Counter64\n      Value = 0\n    End Attribute\n"
           "  End Group\n"
           "  Start Table\n    Name = \"Ports\"\n    Class = \"WIZ|Ports|001\"\n    ID = 3\n"
           "    {1, \"alpha\", 10, 1}\n"
           "    {3, \"" +
           std::string(kLongLabel) +
           "\", 30, 2}\n"
           "  End Table\n"
           "End Component\n";
}

// With no group but ComponentID, this board leaves the wizard nothing to offer for DmiDeleteGroup.
std::string bareBoardMif(const std::string& name) { return openingOf(name) + "End Component\n"; }

// Works in two passes, because the internal database must end up with the ids that the Service
// Provider hands out in the first. The first failure stops the work and leaves its reason in the
// error text.
bool WizardBoards::install(const std::string& folder, const std::vector<Board>& boards, std::string& error) {
    DteConnection* first = DteOpenConnection("", "local", "");
    if (!first) {
        error = "no connection to the Service Provider";
        return false;
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const std::string path = folder + "/board" + std::to_string(i) + ".mif";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the install below reads it.
        std::ofstream(path) << boards[i].mif;
        DmiErrorStatus status = 0;
        const std::uint32_t id = DteSpInstallComponent(path.c_str(), first, &status, 0);
        // Id 0 means a refusal; the status then tells why.
        if (id == 0) {
            error = "the Service Provider refused " + boards[i].name + ": status " + std::to_string(status);
            DteCloseConnection(first);
            return false;
        }
        // Ids and paths grow together, so index i means the same board in both and in the list
        // passed in. The second pass and the tests rely on this.
        ids.push_back(id);
        mifPaths.push_back(path);
    }
    // A new connection's browse scan lists the boards, so that the installs below align to them.
    DteCloseConnection(first);
    // This connection stays open in the member for the tests to use, unlike the first one, which
    // served only the installs.
    connection = DteOpenConnection("wizard-sp", "local", "");
    if (!connection) {
        error = "no second connection";
        return false;
    }
    // Alignment is on just for the installs below and is switched off again on both ways out of
    // the loop.
    DteSetAutoAlignment(1);
    for (std::size_t i = 0; i < mifPaths.size(); ++i) {
        std::uint32_t id = 0;
        const DteStatus status = DteDbInstallComponent(mifPaths[i].c_str(), connection, &id);
        // A zero status is not enough. If the Service Provider gave a board id 3 and the database
        // gave it 4, the wizard's records would name the wrong component, so a differing id fails
        // the setup.
        if (status != 0 || id != ids[i]) {
            error = "internal install of " + boards[i].name + ": status " + std::to_string(status) + ", id " +
                    std::to_string(id) + " for " + std::to_string(ids[i]);
            DteSetAutoAlignment(0);
            return false;
        }
    }
    DteSetAutoAlignment(0);
    return true;
}

}  // namespace workbench::test
