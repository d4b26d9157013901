// The string table, menus, toolbar sets and accelerators, and the shell's small helpers.
#include <gtest/gtest.h>

#include "resources/command_ids.h"
#include "resources/help_pages.h"
#include "resources/menus.h"
#include "resources/string_table.h"
#include "resources/toolbars.h"
#include "workbench/shell_support.h"

namespace {

// Looks up strings, menus, button sets, accelerators and help pages by number and compares them
// with literal values, then checks the shell's helpers for messages, versions and document
// strings. No window or application object is created, so a failure here points at the tables or
// helpers themselves. Menus and button sets that do not exist come back empty instead of failing.
TEST(StringTable, TextsByNumberAndPrompts) {
    using resources::loadString;
    EXPECT_EQ(loadString(2), "Velt Workbench");
    EXPECT_EQ(loadString(24636),
              "Unrecoverable error during VELT startup.  You probably do not have a Service Provider available.");
    EXPECT_EQ(loadString(24625), "Error in the DTE engine");
    EXPECT_EQ(loadString(24639), "This is not a valid Hexidecimal number!");
    EXPECT_EQ(loadString(57345), "For Help, press F1");
    EXPECT_EQ(loadString(1), "");
    EXPECT_FALSE(resources::hasString(24599));
    EXPECT_EQ(loadString(24627), "N/A");
    EXPECT_EQ(resources::formatString(24621, "2.0.0.21"), "VELT Version 2.0.0.21");
    // The backslash belongs to the stored text, so it follows the inserted folder even when that
    // folder uses forward slashes.
    EXPECT_EQ(resources::formatString(24808, "/home/t"), "/home/t\\DEFAULT.CON");
    EXPECT_EQ(resources::promptStatusText(32787), "Examine VELT' internal database");
    EXPECT_EQ(resources::promptToolTip(32787), "VELT Database");
    EXPECT_EQ(resources::promptStatusText(32825), "DMTF telephone numbers, mailing address, & electronic access methods");
    // A prompt can have a status text without a tool tip; the tool tip is then empty.
    EXPECT_EQ(resources::promptToolTip(32825), "");
}

TEST(Resources, MenusToolbarsAndAccelerators) {
    const auto& bar = resources::menuResource(4);
    ASSERT_EQ(bar.size(), 6u);
    EXPECT_EQ(bar[1].text, "&Database");
    EXPECT_EQ(bar[1].popup[3].text, "C&onnections");
    EXPECT_EQ(bar[1].popup[3].popup[0].text, "New...");
    EXPECT_EQ(bar[1].popup[3].popup[0].id, cmd::kNewConnection);
    EXPECT_EQ(bar[2].popup.size(), 4u);
    EXPECT_EQ(resources::menuResource(2).size(), 3u);
    EXPECT_TRUE(resources::menuResource(7).empty());
    EXPECT_EQ(resources::menuResource(5)[0].popup[2].text, "&Save Report\tCtrl+S");

    EXPECT_EQ(resources::toolbarButtons(2).size(), 7u);
    EXPECT_EQ(resources::toolbarButtons(4)[7], 0u);
    // Sets 5 and 6 share one table, so a change to the buttons of one changes the other.
    EXPECT_EQ(resources::toolbarButtons(5).data(), resources::toolbarButtons(6).data());
    EXPECT_TRUE(resources::toolbarButtons(7).empty());
    EXPECT_EQ(resources::accelerators().size(), 7u);
    EXPECT_TRUE(resources::hasHelpPage(500));
    // 0x10000 + 32786 is 98322, a context number that has no page.
    EXPECT_FALSE(resources::hasHelpPage(0x10000 + 32786));
}

TEST(ShellSupport, RegisteredMessagesVersionsAndDocumentStrings) {
    const unsigned a = workbench::registerMessage("VELT2_Update_Toolbar_Msg");
    // Registered window messages lie from 0xC000 up, clear of the fixed message numbers below.
    EXPECT_GE(a, 0xC000u);
    // The same name in another case gives the same number, so windows that register separately
    // agree on it.
    EXPECT_EQ(workbench::registerMessage("velt2_update_toolbar_msg"), a);
    EXPECT_NE(workbench::registerMessage("VELT2_Browser_Update_Msg"), a);
    // Each 32-bit word holds two 16-bit parts, high part first: 0x00020000 gives 2.0 and
    // 0x0000000F gives 0.15.
    EXPECT_EQ(workbench::formatFileVersion(0x00020000, 0x0000000F), "2.0.0.15");
    // The parts are unsigned: 0xFFFF prints as 65535, not -1.
    EXPECT_EQ(workbench::formatFileVersion(0xFFFF0001, 0x00010002), "65535.1.1.2");
    const std::string strings(resources::loadString(3));
    using workbench::DocStringField;
    EXPECT_EQ(workbench::docStringField(strings, DocStringField::WindowTitle), "Test");
    EXPECT_EQ(workbench::docStringField(strings, DocStringField::FileNewName), "VELT Session");
    EXPECT_EQ(workbench::docStringField(strings, DocStringField::FilterName), "VELT Session Files (*.SSN)");
    EXPECT_EQ(workbench::docStringField(strings, DocStringField::RegFileTypeName), "VELT Test Session");
    EXPECT_EQ(workbench::docStringField(std::string(resources::loadString(5)), DocStringField::FilterExt), ".TXT");
    // A string with one field has no second one; asking for it gives an empty result.
    EXPECT_EQ(workbench::docStringField("a", DocStringField::DocName), "");
}

}  // namespace
