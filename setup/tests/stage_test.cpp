// The installer's stage folder holds the four files, and an install from there copies them.
#include <gtest/gtest.h>

#include <string>

#include "setup/setup_flow.h"
#include "setup_test_support.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// Checks that the stage folder holds every file of kSetupFiles, then installs from it into a
// scratch tree and compares each copy with its original. This class takes the window's place: it
// records failures and starts the registry step as soon as the files are handled. It has no lock,
// so failures is read only after wait(), and flow must be set before start().
class ImmediateWindow : public SetupWindowPort {
public:
    void showFailure(const std::string& text, const std::string&) override { failures.push_back(text); }
    void progressChanged() override {}
    void filesHandled() override { flow->startRegistryStep(); }
    SetupFlow* flow = nullptr;
    std::vector<std::string> failures;
};

TEST(SetupStage, HoldsTheFourFilesAndInstallsFromThere) {
    const fs::path stage = VELT_STAGE_DIR;
    for (std::string_view name : kSetupFiles) EXPECT_TRUE(fs::is_regular_file(stage / std::string(name))) << name;
    EXPECT_NE(fs::status(stage / "ovagent.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_NE(fs::status(stage / "ovsetup.exe").permissions() & fs::perms::owner_exec, fs::perms::none);

    testing::ScratchTree tree;
    tree.seedRunServices();
    SetupPlaces places = tree.places();
    // Only the source changes; the system folder and the hive stay in the scratch tree, so the
    // stage folder is just read.
    places.sourceFolder = stage.string() + "/";
    ImmediateWindow window;
    SetupFlow flow(SetupMode::Install, places, platform::Registry(tree.hive), window);
    window.flow = &flow;
    flow.start();
    flow.wait();
    EXPECT_TRUE(window.failures.empty());
    for (std::string_view name : kSetupFiles)
        EXPECT_EQ(testing::readFile(tree.system / std::string(name)), testing::readFile(stage / std::string(name)))
            << name;
}

}  // namespace
}  // namespace setup
