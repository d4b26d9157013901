// The installer's steps: the uninstall mode word, the uninstall command, the progress bar's
// fifths, and copies that replace targets but never their own source.
#include <gtest/gtest.h>

#include "setup/installer_window.h"
#include "setup/setup_logic.h"
#include "setup_test_support.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// The whole line is compared, case and blanks included. Anything but the exact word falls back to
// Install, as an empty line does, so a mistyped word cannot delete files.
TEST(SetupMode, OnlyTheExactWordUninstalls) {
    struct Case {
        const char* line;
        SetupMode mode;
    };
    const Case cases[] = {
        {"UNINSTALL", SetupMode::Uninstall}, {"uninstall", SetupMode::Install},
        {"Uninstall", SetupMode::Install},   {"UNINSTALL now", SetupMode::Install},
        {" UNINSTALL", SetupMode::Install},  {"UNINSTALL ", SetupMode::Install},
        {"", SetupMode::Install},
    };
    for (const Case& c : cases) EXPECT_EQ(modeFromCommandLine(c.line), c.mode) << '"' << c.line << '"';

    // commandLineOf leaves out the program name and joins the rest with single blanks, so a second
    // argument spoils the match.
    const char* oneWord[] = {"ovsetup.exe", "UNINSTALL"};
    EXPECT_EQ(modeFromCommandLine(commandLineOf(2, oneWord)), SetupMode::Uninstall);
    const char* twoWords[] = {"ovsetup.exe", "UNINSTALL", "x"};
    EXPECT_EQ(commandLineOf(3, twoWords), "UNINSTALL x");
    const char* none[] = {"ovsetup.exe"};
    EXPECT_EQ(commandLineOf(1, none), "");
}

TEST(SetupTexts, UninstallCommandHoldsTheWholeFolder) {
    EXPECT_EQ(uninstallCommand("/mnt/c/WINDOWS/SYSTEM/"), "/mnt/c/WINDOWS/SYSTEM/ovsetup.exe UNINSTALL");
    EXPECT_EQ(uninstallCommand(""), "ovsetup.exe UNINSTALL");
    // Longer than the 260 characters of the classic Windows path limit; the command must come out
    // uncut.
    const std::string longFolder = "/" + std::string(300, 'w') + "/SYSTEM/";
    EXPECT_EQ(uninstallCommand(longFolder), longFolder + "ovsetup.exe UNINSTALL");
    EXPECT_EQ(formatWithName(kCopyFailureText, "orva.mif"), "Can't copy file orva.mif");
}

// The split is the left edge plus the finished fifths of the frame, in whole numbers. Progress
// outside 0 to 5 is held at the ends: 9 gives the right edge 700, -1 the left edge 100.
TEST(SetupPicture, BarCoversFifthsOfItsFrameAndNeverMore) {
    struct Case {
        int width, progress, split;
    };
    const Case cases[] = {
        {800, 0, 100}, {800, 1, 220}, {800, 2, 340}, {800, 4, 580}, {800, 5, 700},
        {800, 9, 700}, {800, -1, 100},
        {803, 1, 220},  // 803/8 = 100, 6*803/8 = 602, 602/5 = 120
        {803, 3, 461},  // 602*3/5 = 361
    };
    for (const Case& c : cases) {
        const BarGeometry g = barGeometry(c.width, 200, c.progress);
        // Multiplying before dividing matters: for 803 at 3, 602*3/5 = 361 gives 461, while
        // 602/5*3 = 360 would give 460.
        EXPECT_EQ(g.split, c.split) << c.width << " at " << c.progress;
        EXPECT_EQ(g.left, c.width / 8);
        EXPECT_EQ(g.right, 7 * c.width / 8);
        EXPECT_EQ(g.top, 160);
        EXPECT_EQ(g.bottom, 190);
    }
    EXPECT_EQ(bannerHeight(800), 52);
    EXPECT_EQ(bannerHeight(29), 0);
    // Here the window takes six eighths of the width, from 1024/8 = 128, and a quarter of the
    // height, 192, centred at (768 - 192)/2 = 288.
    EXPECT_EQ(InstallerWindow::normalPlacement(1024, 768), QRect(128, 288, 768, 192));
}

// A good copy replaces the old contents and keeps the execute bit; a failed one must leave the
// target as it was.
TEST(SetupFiles, CopyReplacesTargetsButNeverItsOwnSource) {
    testing::ScratchTree tree;
    const std::string source = (tree.source / "ovagent.exe").string();
    const std::string target = (tree.system / "ovagent.exe").string();
    testing::writeFile(target, "old");
    ASSERT_TRUE(copyFileReplacing(source, target));
    EXPECT_EQ(testing::readFile(target), testing::ScratchTree::contentOf("ovagent.exe"));
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Opening a file for writing over itself would empty it before it was read, so this copy has
    // to be refused.
    EXPECT_FALSE(copyFileReplacing(source, source));
    EXPECT_EQ(testing::readFile(source), testing::ScratchTree::contentOf("ovagent.exe"));
    EXPECT_FALSE(copyFileReplacing((tree.source / "missing").string(), target));
    EXPECT_FALSE(copyFileReplacing(source, (tree.root / "no-such-folder" / "x").string()));
    EXPECT_EQ(testing::readFile(target), testing::ScratchTree::contentOf("ovagent.exe"));
    for (const auto& entry : fs::directory_iterator(tree.system))  // no half-copied leftovers
        EXPECT_EQ(entry.path().filename(), "ovagent.exe");

    // 0 means deleted; a file already gone and a path that names a folder both give -1.
    EXPECT_EQ(deleteFileChecked(target), 0);
    EXPECT_EQ(deleteFileChecked(target), -1);
    EXPECT_EQ(deleteFileChecked(tree.system.string()), -1);
}

}  // namespace
}  // namespace setup
