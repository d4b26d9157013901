// The texts of the workbench's string table, by number.
#include "resources/string_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace resources {
namespace {

// One row of the table. The meaning of line breaks in the text depends on the entry: in a command
// prompt the first one separates status text from tool tip, while in a message such as 24609 they
// are plain line breaks. The row itself does not record which kind it is.
struct StringEntry {
    unsigned id;
    std::string_view text;
};

// Kept in ascending id order; lookups search it by halves.
constexpr StringEntry kStrings[] = {
    {2, "Velt Workbench"},
    {3, "Test\n\nVELT Session\nVELT Session Files (*.SSN)\n.SSN\nVELT.Session\nVELT Test Session"},
    {4, "Browser\n\n\n\n.SSN\nVELT.Session\nVELT Test Session"},
    {5, "\n\n\n\n.TXT\nVELT.Monitor\nVELT Monitor Window"},
    {6, "\n\n\n\n.TXT\nVELT.EventMonitor\nVELT Event Monitor Window"},
    {24576, "VELT shutdown in progress"},
    {24577, "Waiting for test cleanup"},
    {24578, "Closing down the test engine and freeing memory"},
    {24579, "Event Monitor"},
    {24580, "Events.txt"},
    {24581, "Test Monitor"},
    {24582, "TestInfo.txt"},
    {24583, "Keyed"},
    {24584, "Filtered"},
    {24585, "Description"},
    {24586, "Pragma"},
    {24587, "Error"},
    {24588, "Unique"},
    {24589, "First"},
    {24590, "Next"},
    {24608, "Confirm Your Request"},
    {24609, "Contructing a new Test Execution List will destroy your current\none in memory, and on disk if you save the new one.\n\nAre you sure you want to do this?"},
    {24610, "If you Cancel now, the Test Execution List you have built will be lost.\nAre you sure you want to exit now?"},
    {24611, "This command is no longer valid.\nThe component has probably been uninstalled."},
    {24614, "A TEL is currently executing.\nDo you want to abort it?"},
    {24615, "There is no Test Exec List to process!"},
    {24616, "Invalid Request"},
    {24617, "Unknown"},
    {24618, "Waiting for the Service Provider to finish processing outstanding commands.\nCommands not yet submitted to the Service Provider have been cancelled."},
    {24619, "Velt Workbench for DMI 2.x"},
    {24620, "DMI Test Engine Version %1"},
    {24621, "VELT Version %1"},
    {24623, "Closing this window will terminate the current test session.\nAre you certain you want to do this?"},
    {24624, "Confirm Session Closure"},
    {24625, "Error in the DTE engine"},
    {24626, "Out of memory"},
    {24627, "N/A"},
    {24628, "A memory allocation attempt failed.\n\nIt would probably be a good idea to exit VELT and\nrestart Windows at this point!"},
    {24629, "VELTLOG.LOG"},
    {24630, ".TEL"},
    {24631, ".LOG"},
    {24636, "Unrecoverable error during VELT startup.  You probably do not have a Service Provider available."},
    {24638, "This is not a numeric value!"},
    {24639, "This is not a valid Hexidecimal number!"},
    {24641, "Report files |*.txt||"},
    {24642, "VELT Log files |*.log||"},
    {24647, "Select a Log file name"},
    {24649, "Select a file for the report"},
    {24650, "Set"},
    {24651, "Reserve"},
    {24652, "Release"},
    {24653, "The value you entered is not valid for the data type"},
    {24654, "Invalid Entry"},
    {24655, "The Key attribute values you have entered make up a keylist that is not unique.  Re-enter the Key values."},
    {24656, "Duplicate Key List"},
    {24657, "--- Get all Attributes ---"},
    {24658, "--- Do not use a Class String filter ---"},
    {24659, "Select a System to test"},
    {24660, "Select a Component to test"},
    {24661, "Select a DMI command to execute"},
    {24662, "Select a Group to test"},
    {24663, "Select an Attribute to test"},
    {24664, "Select a Row to test"},
    {24665, "Verify command options, then press DONE to commit."},
    {24666, "Select or Enter a Class String to use as a filter"},
    {24667, "Enter a legal value for this attribute"},
    {24668, "Select the Request Mode for this command"},
    {24669, "Attribute List:"},
    {24670, "File List:"},
    {24671, "--- Do not use a keylist for this command ---"},
    {24672, "Systems currently connected"},
    {24673, "Components available for testing"},
    {24674, "Commands available"},
    {24675, "Groups applicable to selected Component/Command"},
    {24676, "Attributes applicable to selected Group"},
    {24677, "Rows applicable to selected Group/Attribute"},
    {24679, "Class strings for the selected system"},
    {24680, "Enter a 32-bit Integer value"},
    {24681, "Enter a 32-bit Counter value"},
    {24682, "Enter a 32-bit Gauge value"},
    {24683, "Enter a 64-bit Integer value"},
    {24684, "Enter a 64-bit Counter value"},
    {24685, "Enter a string"},
    {24686, "Enter a DMI Date string"},
    {24687, "Legal Request Mode settings"},
    {24690, "TEL Manager : "},
    {24696, "Aborting TEL execution"},
    {24704, "Integer32"},
    {24705, "Counter32"},
    {24706, "Gauge"},
    {24707, "Integer64"},
    {24708, "Counter64"},
    {24709, "Display String"},
    {24710, "Octet String"},
    {24711, "Date"},
    {24719, "Reserved"},
    {24721, "&New..."},
    {24722, "C&onnections"},
    {24723, "&Database"},
    {24724, "Disconnect S&ystem"},
    {24725, "Scan A &Component"},
    {24736, "DMI MIF File Name"},
    {24737, "DMI MIF File Data"},
    {24738, "DMI Group File Name"},
    {24739, "DMI Group File Data"},
    {24740, "SNMP Mapping File Name"},
    {24741, "SNMP Mapping File Data"},
    {24742, "Vendor Format File Name"},
    {24743, "Vendor Format File Data"},
    {24744, "Invalid Selection"},
    {24745, "No items are available that match your previous selection(s)"},
    {24752, "Supported File Data types:"},
    {24760, "Enter the fully qualified filename"},
    {24761, "Select the input data type"},
    {24762, "Enter a DMI language description string"},
    {24763, "Step"},
    {24768, "VELT2_Test_Progress_Dialog_Update_Msg"},
    {24769, "VELT2_Test_Completed_Msg"},
    {24770, "VELT2_Update_Toolbar_Msg"},
    {24771, "VELT2_Browser_Update_Msg"},
    {24784, "New"},
    {24785, "VELT"},
    {24786, "Page %d of %u"},
    {24788, " [KEY]"},
    {24789, "Network Drive"},
    {24790, "Floppy"},
    {24792, "Unable to retrieve Key list!"},
    {24793, "Unable to retrieve Group info!"},
    {24800, "Session Notes"},
    {24801, "Session File Error"},
    {24802, "An unknown revision has been detected in the session file!"},
    {24803, "Required component(s) not found"},
    {24804, "%1 commands in this TEL require components that are not available for test."},
    {24805, "Settings"},
    {24806, "AutoConnList"},
    {24807, "DataFileLocation"},
    {24808, "%1\\DEFAULT.CON"},
    {32768, "Save the contents of the Monitor window to a file\nSave Contents"},
    {32769, "Save the contents of the Monitor window to a new file\nSave As"},
    {32770, "Clear the contents of the current Monitor window\nClear Window"},
    {32771, "Send the contents of this window to the printer\nPrint Contents"},
    {32772, "Displays full pages as they will be printed\nPrint Preview"},
    {32784, "Install a component in either database (or both)\nInstall Component"},
    {32785, "Uninstall a component from either database\nUninstall Component"},
    {32786, "Examine the Service Provider's Database\nDMI Database"},
    {32787, "Examine VELT' internal database\nVELT Database"},
    {32788, "Expand the selected Component fully\nExpand component"},
    {32789, "Expand all Component and Group nodes\nExpand all components"},
    {32790, "Collapse all Component and Group nodes\nCollapse all components"},
    {32800, "Build a new DMI Text Execution List\nNew TEL"},
    {32801, "Insert new Commands here\nInsert Cmds"},
    {32802, "Add new commands to the end of the TEL.\nAdd Cmds"},
    {32803, "Delete this Command\nDelete Cmds"},
    {32804, "Move the Command up one place in the TEL\nMove Cmd Up"},
    {32805, "Move the Command down one place in the TEL\nMove Cmd Down"},
    {32806, "Submit a TEL to be executed\nSubmit TEL"},
    {32807, "Cancel the execution of the current TEL\nCancel Test"},
    {32816, "Select VELT test options here\nSession settings"},
    {32817, "A place to record notes about the current session\nSession Notes"},
    {32820, "Open a window to report DMI events as they occur.\nEvent Monitor"},
    {32821, "Open a window to report TEL execution results as they occur.\nTest Monitor"},
    {32824, "Glossary of DMI and VELT terminology"},
    {32825, "DMTF telephone numbers, mailing address, & electronic access methods"},
    {32829, "Restore a previous list of remote connections"},
    {32831, "Save the current set of remote connections to a file."},
    {36864, "Establish a new remote connection"},
    {36993, "Break all current connections"},
    {57345, "For Help, press F1"},
    {57346, "Select an object on which to get Help"},
    {57600, "Begin a new test session\nNew Session"},
    {57601, "Reload an existing test session\nOld Session"},
    {57602, "Close the active test session"},
    {57603, "Save the current test session\nSave Session"},
    {57604, "Save the current test session with a new name"},
    {57616, "Open this session"},
    {57617, "Open this session"},
    {57618, "Open this session"},
    {57619, "Open this session"},
    {57650, "Arrange the windows so that they overlap\nCascade"},
    {57651, "Arrange the windows side by side\nTile"},
    {57664, "Display program information, version number and copyright\nAbout VELT"},
    {57665, "Quit the application; prompts to save current Session"},
    {57667, "List Help topics\nHelp Topics"},
    {57668, "Display instructions about how to use help\nHelp"},
    {57669, "Display help for clicked on buttons, menus and windows\nHelp"},
    {57670, "Display help for current task or command\nHelp"},
    {57680, "Switch to the next window pane\nNext Pane"},
    {57681, "Switch back to the previous window pane\nPrevious Pane"},
    {61443, "Untitled"},
    {61699, "Save changes to %1?"},
};

// Compares neighbours, starting at index 1 so that i - 1 is valid. Using >= rejects equal ids as
// well as falling ones, so a duplicate is caught too: a second entry 24621 after the first would
// give false, while a new 24622 between 24621 and 24623 passes.
constexpr bool sortedById() {
    for (std::size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    return true;
}
// Stops the build when an entry is added in the wrong place. Without it the binary search could
// miss ids that are in the table, and their texts would silently come back empty.
static_assert(sortedById(), "the string table must stay in ascending id order");

// Returns a pointer into the constant table, or null when the id is absent. The caller does not
// own it.
const StringEntry* find(unsigned id) {
    const auto* end = std::end(kStrings);
    // Finds the first entry whose id is not below the wanted one. The comparison takes the entry
    // on the left and the bare number on the right, as lower_bound passes them, so no dummy entry
    // has to be made for the search.
    const auto* it = std::lower_bound(std::begin(kStrings), end, id,
                                      [](const StringEntry& e, unsigned v) { return e.id < v; });
    // The position found may belong to a larger id: a search for 24622 lands on 24623, and the id
    // check turns that into a miss. A search for 61700 runs past the last entry, so the end test
    // must come before it is dereferenced.
    return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace

std::string_view loadString(unsigned id) {
    const StringEntry* e = find(id);
    return e ? e->text : std::string_view{};
}

// Tells an absent id from an entry whose text is empty, which loadString() alone cannot do.
bool hasString(unsigned id) { return find(id) != nullptr; }

// Builds the result in one pass from left to right. With id 61699 and the argument "Untitled" the
// result is "Save changes to Untitled?". An unknown id gives an empty string and the argument is
// dropped.
std::string formatString(unsigned id, std::string_view arg1) {
    const std::string_view text = loadString(id);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test keeps a '%' at the very end from reading past the text; it is copied as
        // an ordinary character. Other uses of '%' pass through unchanged, so "Page %d of %u"
        // (24786) comes out as it stands. The test looks at one digit, so "%10" would become the
        // argument followed by 0.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            // The argument goes straight to the output and is not scanned again, so a "%1" inside
            // it, say in a file name, stays as typed.
            out.append(arg1);
            // Skips the '1'; the loop's own increment then moves past it.
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Meant for command ids, whose texts have the prompt layout; a message with line breaks would be
// cut at its first one. For 32784 the result is "Install a component in either database (or
// both)". The view is not null-terminated where it ends, so use its length instead of passing
// data() to a C function.
std::string_view promptStatusText(unsigned commandId) {
    const std::string_view text = loadString(commandId);
    // Without a line break find() gives npos, and substr then keeps the whole text, as for 32824,
    // which has no tool tip.
    return text.substr(0, text.find('\n'));
}

// The counterpart of promptStatusText(): for 32784 it gives "Install Component". Any further line
// breaks after the first would stay in the tip.
std::string_view promptToolTip(unsigned commandId) {
    const std::string_view text = loadString(commandId);
    const std::size_t nl = text.find('\n');
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the full
    // status text as the tool tip.
    return nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
}

}  // namespace resources
