// The install tests' folder, fixture MIF and expectation-file builder.
#include "install_fixture_engine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace enginetest {

// The install tests compare exact ids, sizes, values and flag words with this text, so a change to
// an attribute here also needs a change to the expected values there. The group "Ports" has no ID:
// it is a template, and the table of the same class further down brings the id 3 and the rows. The
// template's defaults (0, "", 0 and the first of January) differ from the cells of all three rows,
// so a default read in place of a cell shows up as a failure.
const char* const kFixtureMif = R"(Start Component
  Name = "Velt Fixture Card"
  Description = "A card for the install tests"
  Start Path
    Name = "Probe"
    Unix = "probe.so"
    Win32 = Direct-interface
  End Path
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Manufacturer"
      ID = 1
      Access = Read-Only
      Storage = Common
      Type = String(64)
      Value = "Fixture Works"
    End Attribute
    Start Attribute
      Name = "Serial"
      ID = 2
      Description = "Counts up"
      Access = Read-Write
      Storage = Specific
      Type = Counter
      Value = 7
    End Attribute
    Start Attribute
      Name = "Secret"
      ID = 3
      Access = Write-Only
      Type = Integer
    End Attribute
    Start Attribute
      Name = "Gone"
      ID = 4
      Access = Read-Only
      Type = Integer
      Value = Unsupported
    End Attribute
    Start Attribute
      Name = "Mode"
      ID = 5
      Access = Read-Write
      Type = Start Enum
        1 = "Off"
        2 = "On"
      End Enum
      Value = 2
    End Attribute
    Start Attribute
      Name = "Temperature"
      ID = 6
      Access = Read-Only
      Type = String(32)
      Value = *"Probe"
    End Attribute
  End Group
  Start Group
    Name = "Ports"
    Class = "Velt|Fixture Ports|001"
    Pragma = "ports"
    Key = 1
    Start Attribute
      Name = "Port"
      ID = 1
      Access = Read-Only
      Type = Integer
      Value = 0
    End Attribute
    Start Attribute
      Name = "Label"
      ID = 2
      Access = Read-Write
      Type = String(16)
      Value = ""
    End Attribute
    Start Attribute
      Name = "Octets"
      ID = 3
      Access = Read-Only
      Type = Counter64
      Value = 0
    End Attribute
    Start Attribute
      Name = "Since"
      ID = 4
      Access = Read-Only
      Type = Date
      Value = "19990101000000.000000+000"
    End Attribute
  End Group
  Start Table
    Name = "Ports"
    Class = "Velt|Fixture Ports|001"
    ID = 3
    {1, "eth0", 100, "19990102030405.000000+060"}
    {2, "eth1", 200, "19990102030405.000000+060"}
    {3, "eth2", 300, "19990102030405.000000+060"}
  End Table
End Component
)";

namespace {

// Gives the MIF literal that a template attribute of this type takes as its default value. Type
// texts are matched as the caller spells them: "String(64)" yields an empty quoted string, "Date"
// a date of zeros, and other texts the number 0.
std::string defaultOf(const std::string& type)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that accepts "String" with or without a size in parentheses.
    if (type.rfind("String", 0) == 0) {
        return "\"\"";
    }
    if (type == "Date") {
        return "\"00000000000000.000000+000\"";
    }
    return "0";
}

}  // namespace

std::string expectationFile(const std::vector<ExpectationTable>& tables, int version)
{
    // The literal breaks off inside the Version attribute, after its type. The next append must
    // supply the value and close both the attribute and the group, or the text is not a complete
    // MIF.
    std::string text = R"(Start Component
  Name = "Velt Fixture Card Expectations"
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Product"
      ID = 1
      Access = Read-Only
      Type = String(64)
      Value = "Velt Fixture Card"
    End Attribute
    Start Attribute
      Name = "Identity"
      ID = 2
      Access = Read-Only
      Type = String(64)
      Value = "This Is An Expectation File"
    End Attribute
  End Group
  Start Group
    Name = "Version"
    Class = "VELT|Expectation File Numeric Version|000"
    ID = 2
    Start Attribute
      Name = "Version"
      ID = 1
      Access = Read-Only
      Type = Integer
)";
    text += "      Value = " + std::to_string(version) + "\n    End Attribute\n  End Group\n";
    for (const ExpectationTable& t : tables) {
        const std::string name = "T" + std::to_string(t.id);
        // Every column is a key, so rows that differ anywhere are distinct rows.
        std::string keys;
        // Joins the column ids with commas: columns 1, 2 and 3 give "1, 2, 3". The Key line below
        // needs at least one column to have a value.
        for (const auto& column : t.columns) {
            keys += (keys.empty() ? "" : ", ") + std::to_string(column.first);
        }
        // The template group is written without an ID. The table that follows repeats its name and
        // class and carries the id, as in the fixture MIF above.
        text += "  Start Group\n    Name = \"" + name + "\"\n    Class = \"" + t.className + "\"\n    Key = " + keys +
                "\n";
        for (const auto& [id, type] : t.columns) {
            text += "    Start Attribute\n      Name = \"C" + std::to_string(id) + "\"\n      ID = " +
                    std::to_string(id) + "\n      Access = Read-Only\n      Type = " + type + "\n      Value = " +
                    defaultOf(type) + "\n    End Attribute\n";
        }
        text += "  End Group\n  Start Table\n    Name = \"" + name + "\"\n    Class = \"" + t.className +
                "\"\n    ID = " + std::to_string(t.id) + "\n";
        // Cells are copied as they stand, in column order, so a string cell must bring its own
        // quotes: the texts 1 and "eth0", the second with its quotes, become {1, "eth0"}.
        for (const auto& row : t.rows) {
            text += "    {";
            for (std::size_t i = 0; i < row.size(); ++i) {
                text += (i == 0 ? "" : ", ") + row[i];
            }
            text += "}\n";
        }
        text += "  End Table\n";
    }
    return text + "End Component\n";
}

}  // namespace enginetest
