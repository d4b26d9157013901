// The installer's course: install then uninstall, failed files, entries without their folder,
// the folder an uninstall deletes in, no system folder, long names, and a stopped course.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "setup/setup_flow.h"
#include "setup_test_support.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using platform::RegStatus;
using testing::ScratchTree;

// The window's part without a window: boxes are answered at once and recorded, the file
// thread's report starts the registry step directly.
class HeadlessWindow : public SetupWindowPort {
public:
    // The flow's work calls in from its own thread, so the mutex guards failures and repaints.
    // runFlow reads both without it and relies on wait() having returned first.
    void showFailure(const std::string& text, const std::string& caption) override {
        std::lock_guard<std::mutex> lock(mutex);
        failures.emplace_back(text, caption);
    }
    void progressChanged() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++repaints;
    }
    void filesHandled() override { flow->startRegistryStep(); }

    // Not owned. The flow needs the window for its constructor, so this is set afterwards, but it
    // must be set before start(): filesHandled() dereferences it without a check.
    SetupFlow* flow = nullptr;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> failures;
    // Counts the calls of progressChanged(); a complete course makes one for each step.
    int repaints = 0;
};

// Holds copies, because the window and the flow they come from end with runFlow.
struct RunResult {
    std::vector<std::pair<std::string, std::string>> failures;
    std::string completionText;
    std::string completionCaption;
    bool succeeded = false;
};

// Runs one course to its end with a new window and a new flow, and checks what holds for complete
// courses whether or not files failed: full progress, one repaint per step and a completion that
// can be taken once. The hive is opened anew by its path, so a second run finds what the first one
// stored there.
RunResult runFlow(SetupMode mode, const SetupPlaces& places, const std::string& hive) {
    HeadlessWindow window;
    SetupFlow flow(mode, places, platform::Registry(hive), window);
    window.flow = &flow;
    flow.start();
    // Must return only after the registry step too, since the results below are read right after
    // it.
    flow.wait();
    EXPECT_EQ(flow.progress(), kProgressSteps);
    EXPECT_EQ(window.repaints, kProgressSteps);
    EXPECT_TRUE(flow.takeCompletion());
    EXPECT_FALSE(flow.takeCompletion());  // the completion box comes once
    return {window.failures, flow.completionText(), flow.completionCaption(), flow.succeeded()};
}

// Returns the stored bytes as they are, with the closing NUL if there is one. A key or value that
// cannot be read gives "<missing>", which no expected value equals; a wrong type fails the test
// but the bytes still come back.
std::string rawValue(const std::string& hive, std::string_view key, std::string_view name) {
    platform::RegValue v;
    if (platform::Registry(hive).queryValue(key, name, v) != RegStatus::Ok) return "<missing>";
    EXPECT_EQ(v.type, platform::RegType::String);
    return std::string(v.data.begin(), v.data.end());
}

// Strings are stored with their closing NUL, so "ovagent.exe", 11 characters, is expected as 12
// bytes. Adding the literal "\0" would append nothing, as it reads as an empty C string.
std::string withNul(const std::string& s) { return s + std::string(1, '\0'); }

// A full round trip: the uninstall takes back the files and entries of the install but leaves the
// source files and the keys that are not its own.
TEST(SetupFlow, InstallThenUninstall) {
    ScratchTree tree;
    // The install writes its RunServices value only where that key already exists, so the key is
    // made first.
    tree.seedRunServices();
    testing::writeFile(tree.system / "orva.mif", "an older copy");  // overwritten

    const RunResult install = runFlow(SetupMode::Install, tree.places(), tree.hive);
    EXPECT_TRUE(install.failures.empty());
    EXPECT_TRUE(install.succeeded);
    EXPECT_EQ(install.completionText, "DMI 2.0 Install OK!\nRestart computer to active.");
    EXPECT_EQ(install.completionCaption, "End Installation");
    for (std::string_view name : kSetupFiles)
        EXPECT_EQ(testing::readFile(tree.system / std::string(name)), ScratchTree::contentOf(name)) << name;
    // The source ovagent.exe is executable in the scratch tree, and the copy has to keep that.
    EXPECT_NE(fs::status(tree.system / "ovagent.exe").permissions() & fs::perms::owner_exec, fs::perms::none);

    // Folders are handed around with a closing slash, because file names are appended to them
    // directly.
    const std::string systemPath = tree.system.string() + "/";
    EXPECT_EQ(rawValue(tree.hive, kRunServicesKey, "ORVA DMI 2.0"), withNul("ovagent.exe"));
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "DisplayName"), withNul("ORVA DMI 2.0"));
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "UninstallString"),
              withNul(systemPath + "ovsetup.exe UNINSTALL"));
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "InstallLocation"), withNul(systemPath));

    const RunResult uninstall = runFlow(SetupMode::Uninstall, tree.places(), tree.hive);
    EXPECT_TRUE(uninstall.failures.empty());
    EXPECT_EQ(uninstall.completionText, "DMI 2.0 Uninstall OK!");
    EXPECT_EQ(uninstall.completionCaption, "End Uninstallation");
    EXPECT_TRUE(fs::is_empty(tree.system));
    platform::Registry reg(tree.hive);
    EXPECT_EQ(reg.openKey(kRunServicesKey), RegStatus::Ok);  // the key stays, the value goes
    EXPECT_EQ(rawValue(tree.hive, kRunServicesKey, "ORVA DMI 2.0"), "<missing>");
    EXPECT_EQ(reg.openKey(kUninstallKey), RegStatus::NotFound);
    // Only the program's own key is deleted; the parent it sits in stays.
    EXPECT_EQ(reg.openKey(kUninstallParentKey), RegStatus::Ok);
    for (std::string_view name : kSetupFiles) EXPECT_TRUE(fs::exists(tree.source / std::string(name)));
}

// A failed file is reported and counted, yet the other files and the registry step still follow,
// in both directions.
TEST(SetupFlow, FailedFilesAreReportedTheRestStillHappensAndTheEndSaysSo) {
    ScratchTree tree;  // no RunServices key in this registry
    fs::remove(tree.source / "orva.mif");
    const RunResult install = runFlow(SetupMode::Install, tree.places(), tree.hive);
    ASSERT_EQ(install.failures.size(), 1u);
    EXPECT_EQ(install.failures[0].first, "Can't copy file orva.mif");
    EXPECT_EQ(install.failures[0].second, "File Copy Failure");
    EXPECT_EQ(install.completionText, "DMI 2.0 Install failed!\n1 of the 4 files could not be copied.");
    EXPECT_EQ(install.completionCaption, "End Installation");
    EXPECT_FALSE(install.succeeded);
    EXPECT_TRUE(fs::exists(tree.system / "ovsetup.exe"));  // the files after it still came
    platform::Registry reg(tree.hive);
    EXPECT_EQ(reg.openKey(kRunServicesKey), RegStatus::NotFound);  // nothing written, nothing said
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "DisplayName"), withNul("ORVA DMI 2.0"));

    // A file that cannot be deleted (here a folder in its place) is reported; the entries still go.
    fs::remove(tree.system / "dyovdmi.vxd");
    // A folder that is not empty cannot be removed like a file, not even by root, whom missing
    // permissions would not stop.
    fs::create_directories(tree.system / "dyovdmi.vxd" / "inside");
    const RunResult uninstall = runFlow(SetupMode::Uninstall, tree.places(), tree.hive);
    // orva.mif was never copied, so its delete fails as well. The two failures must come in the
    // order of kSetupFiles.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Can't delete file dyovdmi.vxd", "File Delete Failure"},
        {"Can't delete file orva.mif", "File Delete Failure"}};
    EXPECT_EQ(uninstall.failures, expected);
    EXPECT_EQ(uninstall.completionText, "DMI 2.0 Uninstall failed!\n2 of the 4 files could not be deleted.");
    EXPECT_FALSE(uninstall.succeeded);
    EXPECT_EQ(reg.openKey(kUninstallKey), RegStatus::NotFound);
    EXPECT_FALSE(fs::exists(tree.system / "ovagent.exe"));
}

// With no recorded folder the uninstall falls back to the system folder that tree.places() gives
// it.
TEST(SetupFlow, AnEntryWithoutItsFolderIsRemovedFromTheSystemFolder) {
    ScratchTree tree;
    tree.seedRunServices();
    // An entry of another (or an older) installer: no "InstallLocation" value.
    for (std::string_view name : kSetupFiles) testing::writeFile(tree.system / std::string(name), "installed");
    {
        platform::Registry reg(tree.hive);
        ASSERT_EQ(reg.createKey(kUninstallKey), RegStatus::Ok);
        reg.setString(kUninstallKey, kDisplayNameValue, kProductName);
        reg.setString(kUninstallKey, kUninstallStringValue, uninstallCommand(tree.system.string() + "/"));
        reg.setString(kRunServicesKey, kRunServicesValue, kRunServicesData);
    }
    const RunResult uninstall = runFlow(SetupMode::Uninstall, tree.places(), tree.hive);
    EXPECT_TRUE(uninstall.failures.empty());
    EXPECT_TRUE(uninstall.succeeded);
    EXPECT_EQ(uninstall.completionText, "DMI 2.0 Uninstall OK!");
    EXPECT_TRUE(fs::is_empty(tree.system));
    EXPECT_EQ(platform::Registry(tree.hive).openKey(kUninstallKey), RegStatus::NotFound);

    // Nothing left to remove: every file fails, and the end says so.
    const RunResult again = runFlow(SetupMode::Uninstall, tree.places(), tree.hive);
    // This run finds neither an entry nor a file, so it falls back to the same, now empty, folder.
    EXPECT_EQ(again.failures.size(), kSetupFiles.size());
    EXPECT_EQ(again.failures[0].first, "Can't delete file ovagent.exe");
    EXPECT_EQ(again.completionText, "DMI 2.0 Uninstall failed!\n4 of the 4 files could not be deleted.");
}

// The folder recorded at install time goes before the one that windir names at uninstall time.
TEST(SetupFlow, UninstallDeletesInTheFolderItInstalledTo) {
    ScratchTree tree;
    tree.seedRunServices();
    EXPECT_TRUE(runFlow(SetupMode::Install, tree.places(), tree.hive).failures.empty());
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "InstallLocation"), withNul(tree.system.string() + "/"));

    // `windir` names another folder now: the files are still taken from where they went.
    const fs::path other = tree.root / "OTHER";
    fs::create_directories(other / "SYSTEM");
    // The same four names with other contents: an uninstall that followed windir would delete
    // these.
    for (std::string_view name : kSetupFiles) testing::writeFile(other / "SYSTEM" / std::string(name), "foreign");
    // Declared after the tree, so it ends first and gives windir back its scratch value before the
    // tree restores the original one.
    testing::EnvScope windir("windir", other.c_str());
    EXPECT_TRUE(runFlow(SetupMode::Uninstall, tree.places(), tree.hive).failures.empty());
    EXPECT_TRUE(fs::is_empty(tree.system));
    for (std::string_view name : kSetupFiles)
        EXPECT_EQ(testing::readFile(other / "SYSTEM" / std::string(name)), "foreign");
}

// An empty system folder must count as no folder. Joined to a name it would give just
// "ovagent.exe", a path in the current folder.
TEST(SetupFlow, WithoutASystemFolderNoFileIsTouched) {
    ScratchTree tree;
    tree.unsetWindir();
    // With such a path an install would copy the files onto themselves and an uninstall would
    // delete them, so unchanged contents show that neither happened.
    testing::CwdScope cwd(tree.source);  // the current folder holds the installer's own files
    const SetupPlaces places = tree.places();
    EXPECT_EQ(places.systemFolder, "");
    const RunResult install = runFlow(SetupMode::Install, places, tree.hive);
    EXPECT_EQ(install.failures.size(), kSetupFiles.size());
    for (std::string_view name : kSetupFiles)
        EXPECT_EQ(testing::readFile(tree.source / std::string(name)), ScratchTree::contentOf(name));
    // No folder is recorded, so the uninstall below gets none from the registry either, and each
    // of its deletes fails.
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "InstallLocation"), "<missing>");
    const RunResult uninstall = runFlow(SetupMode::Uninstall, places, tree.hive);
    EXPECT_EQ(uninstall.failures.size(), kSetupFiles.size());
    for (std::string_view name : kSetupFiles) EXPECT_TRUE(fs::exists(tree.source / std::string(name)));
}

TEST(SetupFlow, LongWindirAndFileNamesWork) {
    ScratchTree tree;
    tree.seedRunServices();
    // The scratch root has 22 characters, the two long names with their slashes add 242 and
    // "/WINDOWS" adds 8, which makes 272 before SYSTEM and the file name. Each single name stays
    // under the 255 bytes that common file systems allow.
    const fs::path deep = tree.root / std::string(120, 'd') / std::string(120, 'e') / "WINDOWS";
    fs::create_directories(deep / "SYSTEM");
    testing::EnvScope windir("windir", deep.c_str());
    const RunResult install = runFlow(SetupMode::Install, tree.places(), tree.hive);
    EXPECT_TRUE(install.failures.empty());
    EXPECT_TRUE(fs::exists(deep / "SYSTEM" / "ovsetup.exe"));
    EXPECT_EQ(rawValue(tree.hive, kUninstallKey, "UninstallString"),
              withNul((deep / "SYSTEM").string() + "/ovsetup.exe UNINSTALL"));
}

// A stop() that comes before start() has to hold: wait() still returns, no step is counted, no
// file is copied and no completion is offered.
TEST(SetupFlow, StoppedFlowDoesNoFurtherSteps) {
    ScratchTree tree;
    tree.seedRunServices();
    HeadlessWindow window;
    {
        // The flow ends with this block, before the folder is checked; the window is declared
        // outside because it must outlive the flow that calls it.
        SetupFlow flow(SetupMode::Install, tree.places(), platform::Registry(tree.hive), window);
        window.flow = &flow;
        flow.stop();  // closed before it began
        flow.start();
        flow.wait();
        EXPECT_EQ(flow.progress(), 0);
        EXPECT_FALSE(flow.takeCompletion());
    }
    EXPECT_TRUE(fs::is_empty(tree.system));
}

}  // namespace
}  // namespace setup
