// The installer's window in the acceptance scenario: ovsetup, started from a stage folder as a
// user starts it, shows its progress to the end, installs the agent's four files and names it
// under RunServices; the uninstall command it leaves behind removes all of it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "scratch_machine.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

TEST(Installer, InstallsTheAgentAndItsUninstallEntryRemovesItAgain) {
    ScratchHome home;
    ASSERT_TRUE(home.ready());
    const Finished prepared = runToEnd(Programs::runservices(), {"--prepare"}, home.path("prepare.out"));
    ASSERT_EQ(prepared.status, 0) << prepared.output;
    // The stage: the agent, its driver and its MIF as the build stages them, beside the installer.
    const std::string stage = home.path("stage");
    fs::create_directories(stage);
    for (const char* file : {"ovagent.exe", "dyovdmi.vxd", "orva.mif"}) {
        fs::copy_file(Programs::stageFolder() + "/" + file, stage + "/" + file);
    }
    fs::copy_file(Programs::ovsetupWindow(), stage + "/ovsetup.exe");

    const Finished installed = runToEnd(stage + "/ovsetup.exe", {}, home.path("setup.out"));
    EXPECT_EQ(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find("End Installation: DMI 2.0 Install OK!"), std::string::npos) << installed.output;
    const std::string system = home.windir() + "/SYSTEM";
    for (const char* file : {"ovagent.exe", "dyovdmi.vxd", "orva.mif", "ovsetup.exe"}) {
        EXPECT_TRUE(fs::exists(system + "/" + file)) << file;
    }
    const platform::Registry registry = platform::Registry::openDefault();
    std::string agent, uninstall;
    registry.queryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", "ORVA DMI 2.0", agent);
    registry.queryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ORVA DMI 2.0", "UninstallString",
                         uninstall);
    EXPECT_EQ(agent, "ovagent.exe");
    ASSERT_EQ(uninstall.rfind(" UNINSTALL"), uninstall.size() - 10) << uninstall;

    // The uninstall entry's command, as the system's software list runs it.
    const std::string program = uninstall.substr(0, uninstall.size() - 10);
    const Finished removed = runToEnd(program, {"UNINSTALL"}, home.path("uninstall.out"));
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_NE(removed.output.find("End Uninstallation: DMI 2.0 Uninstall OK!"), std::string::npos) << removed.output;
    EXPECT_TRUE(fs::is_empty(system));
    std::string left;
    EXPECT_NE(registry.queryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", "ORVA DMI 2.0", left),
              platform::RegStatus::Ok);
    EXPECT_NE(registry.openKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ORVA DMI 2.0"),
              platform::RegStatus::Ok);
}

}  // namespace
}  // namespace acceptance
