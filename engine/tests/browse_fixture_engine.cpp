// MIF texts and install helpers for the list-command, browse and query tests.
#include "browse_fixture_engine.h"

#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"

namespace enginetest {

// Holds MIF text for the tests and turns it into installed components. One text is fixed and has
// keys, an enumeration, a write-only attribute and table rows for the tests to look for; the other
// is generated with a chosen number of groups and attributes. The install helper wraps a text in a
// list of one file, sends it with DmiAddComponent and frees both the file list and the message
// list, so a caller keeps just the id, the status and its own copy of the messages.
const char* const kBrowseMif = R"(Start Component
  Name = "Browse Test Component"
  Description = "A component for the browse tests"
  Pragma = "SNMP:1.3.6.1.4.1.4242"
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Manufacturer"
      ID = 1
      Access = Read-Only
      Type = String(64)
      Value = "Browse Works"
    End Attribute
  End Group
  Start Group
    Name = "Ports"
    Class = "Browse|Ports|001"
    Description = "One row per port"
    Pragma = "ports pragma"
    Key = 1, 2, 5
    Start Attribute
      Name = "Index"
      ID = 1
      Access = Read-Only
      Type = Integer
      Value = 0
    End Attribute
    Start Attribute
      Name = "Label"
      ID = 2
      Description = "The port's label"
      Access = Read-Write
      Type = String(64)
      Value = ""
    End Attribute
    Start Attribute
      Name = "State"
      ID = 3
      Access = Read-Write
      Storage = Common
      Type = Start Enum
        1 = "Up"
        2 = "Down"
      End Enum
      Value = 1
    End Attribute
    Start Attribute
      Name = "Secret"
      ID = 4
      Access = Write-Only
      Storage = Specific
      Type = Counter
    End Attribute
    Start Attribute
      Name = "Slot"
      ID = 5
      Access = Read-Only
      Type = Integer
      Value = 0
    End Attribute
  End Group
  Start Table
    Name = "Ports"
    Class = "Browse|Ports|001"
    ID = 2
    {1, "eth0", 1, 0, 7}
    {2, "eth1", 2, 0, 7}
  End Table
  Start Group
    Name = "Totals"
    Class = "Browse|Totals|001"
    ID = 3
    Start Attribute
      Name = "Frames"
      ID = 1
      Access = Read-Only
      Type = Counter64
      Value = 42
    End Attribute
  End Group
End Component
)";

std::string generatedMif(const std::string& name, std::uint32_t groups, std::uint32_t attributes)
{
    std::string text = "Start Component\n  Name = \"" + name + "\"\n";
    for (std::uint32_t g = 1; g <= groups; ++g) {
        text += "  Start Group\n    Name = \"Group " + std::to_string(g) + "\"\n";
        // Group 1 takes the ComponentID class. The others put their number in the class name, as
        // in "Gen|Group2|001", so no two groups of a component share a class.
        text += g == 1 ? "    Class = \"DMTF|ComponentID|001\"\n" : "    Class = \"Gen|Group" + std::to_string(g) + "|001\"\n";
        text += "    ID = " + std::to_string(g) + "\n";
        // Ids count from 1 in each group and an attribute's value equals its id: 3 groups of 3
        // attributes give nine attributes, with the values 1, 2 and 3 in each group.
        for (std::uint32_t a = 1; a <= attributes; ++a) {
            text += "    Start Attribute\n      Name = \"Attribute " + std::to_string(a) + "\"\n      ID = " +
                    std::to_string(a) + "\n      Access = Read-Only\n      Type = Integer\n      Value = " +
                    std::to_string(a) + "\n    End Attribute\n";
        }
        text += "  End Group\n";
    }
    return text + "End Component\n";
}

DmiId installMif(DmiHandle handle, const std::string& text, DmiErrorStatus* status, std::string* messages)
{
    DmiFileDataList* files = DteAllocFileDataList(1);
    if (files == nullptr) {
        return 0;
    }
    files->list[0].fileType = DMI_MIF_FILE_DATA;
    // The text is passed as a C string, so a NUL inside it would end the file there.
    DteSetDmiStringText(&files->list[0].fileData, text.c_str());
    // The string is null when it could not be made. Otherwise its size counts the closing NUL:
    // "abc" is stored with size 4 and sent with size 3.
    if (files->list[0].fileData != nullptr) {
        files->list[0].fileData->size -= 1;  // the file's bytes, without the text's NUL
    }
    DmiId id = 0;
    DmiStringList* errors = nullptr;
    const DmiErrorStatus result = DmiAddComponent(handle, files, &id, &errors);
    // Messages are collected whatever the result was, and the loop does not run when the caller
    // wants none or the call gave no list.
    for (std::uint32_t i = 0; messages != nullptr && errors != nullptr && i < errors->count; ++i) {
        const DmiString* line = errors->list[i];
        if (line != nullptr && line->body != nullptr) {
            messages->append(line->body, line->size).append("\n");
        }
    }
    // The message list came from the client library and goes back through its release call; the
    // file list was allocated above and has its own.
    ReleaseDmiStringList(errors, GetMemoryContext(0));
    DteFreeFileDataList(files, 1);
    if (status != nullptr) {
        *status = result;
    }
    // The id counts only when the call succeeded, so a caller can test the id alone.
    return result == 0 ? id : 0;
}

}  // namespace enginetest
