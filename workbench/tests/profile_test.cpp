// The profile INI file and the recent-session list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "read_file.h"
#include "workbench/ini_profile.h"
#include "workbench/recent_files.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

// Gives each test a profile path of its own under the temporary folder. The "sub" folder is not
// created here, so a test that writes first also shows that IniProfile makes the missing folders.
class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velt2-profile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since the tests expect to start without a
        // profile.
        fs::remove_all(dir);
        path = (dir / "sub" / "velt2.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read() const { return test::readFile(path); }
    fs::path dir;
    std::string path;
};

TEST_F(ProfileFile, WritesReadsAndDeletesEntriesWithoutCase) {
    {
        IniProfile p(path);
        // With no file yet, a lookup without a default gives an empty optional.
        EXPECT_FALSE(p.getString("Settings", "AutoConnList"));
        EXPECT_TRUE(p.writeString("Settings", "AutoConnList", "/data/lab.con"));
        EXPECT_TRUE(p.writeString("Other", "Key", "v"));
        EXPECT_TRUE(p.writeString("settings", "DataFileLocation", "C:\\DATA"));
    }
    // A second object has to read the file, so these checks cover what was written and not what
    // the first one held in memory.
    IniProfile again(path);
    EXPECT_EQ(again.getString("SETTINGS", "autoconnlist").value_or("?"), "/data/lab.con");
    EXPECT_EQ(again.getString("Settings", "DataFileLocation", ""), "C:\\DATA");
    EXPECT_EQ(again.getString("Other", "Key", ""), "v");
    EXPECT_TRUE(again.deleteEntry("Settings", "AUTOCONNLIST"));
    // Deleting an entry that does not exist counts as success.
    EXPECT_TRUE(again.deleteEntry("Settings", "Missing"));
    IniProfile third(path);
    EXPECT_FALSE(third.getString("Settings", "AutoConnList"));
    EXPECT_EQ(third.getString("Other", "Key", ""), "v");
    EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST_F(ProfileFile, ReadsHandWrittenAndHostileFiles) {
    fs::create_directories(fs::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary);
        // Spaces around name and value are dropped and the first of two equal names wins. The line
        // without "=" and the unclosed section header do not disturb the entries before them.
        out << "; comment\r\nstray=before any section\r\n[Settings]\r\n  AutoConnList = a.con \r\n"
               "AutoConnList=second\r\nnoequals\r\n[Settings\r\n";
        out << std::string(3 << 20, 'x');  // a huge line: read only as far as the bound
    }
    IniProfile p(path);
    EXPECT_EQ(p.getString("Settings", "AutoConnList", ""), "a.con");
    EXPECT_FALSE(p.getString("", "stray"));
    // A value with line breaks stays one entry.
    EXPECT_TRUE(p.writeString("Settings", "DataFileLocation", "a\nb=c"));
    IniProfile again(path);
    EXPECT_EQ(again.getString("Settings", "DataFileLocation", ""), "a b=c");
}

// A large profile reads whole: repeated sections merge, and within a section the first of
// several entries of one name (in any case) counts.
TEST_F(ProfileFile, ReadsLargeProfilesWhole) {
    fs::create_directories(fs::path(path).parent_path());
    constexpr int kEntries = 30000;
    {
        std::ofstream out(path, std::ios::binary);
        for (int n = 0; n < kEntries; ++n) {
            // Key3000, Key13000 and Key23000 all open a block of Part3, for example 13000 / 1000 %
            // 10 = 3.
            if (n % 1000 == 0) out << "[Part" << n / 1000 % 10 << "]\n";  // each section three times
            out << "Key" << n << "=v" << n << "\n";
            if (n % 7 == 0) out << "KEY" << n << "=later" << n << "\n";
        }
    }
    IniProfile p(path);
    // 0 and 7000 start a block and, as multiples of 7, have a later duplicate that must lose. 6999
    // ends a block, 12345 lies in the second Part2 block, and the last is the file's final key.
    for (int n : {0, 1, 6999, 7000, 12345, kEntries - 1}) {
        const std::string section = "part" + std::to_string(n / 1000 % 10);
        EXPECT_EQ(p.getString(section, "key" + std::to_string(n), ""), "v" + std::to_string(n)) << n;
    }
    EXPECT_FALSE(p.getString("Part1", "Key0"));
    EXPECT_TRUE(p.deleteEntry("Part3", "Key3000"));
    EXPECT_TRUE(p.writeString("PART3", "key3001", "changed"));
    IniProfile again(path);
    EXPECT_FALSE(again.getString("Part3", "Key3000"));
    EXPECT_EQ(again.getString("Part3", "Key3001", ""), "changed");
    // Key13002 comes from the second Part3 block, so rewriting the file kept the merged section
    // whole.
    EXPECT_EQ(again.getString("Part3", "Key13002", ""), "v13002");
    EXPECT_EQ(again.getString("Part9", "Key29999", ""), "v29999");
}

TEST(RecentFiles, FourNewestFirstWithoutDuplicates) {
    RecentFileList list;
    // "/s/A.ssn" equals "/s/a.SSN" without case, so it replaces it and moves to the front: A, c,
    // b. Adding d and e&f then pushes b out, leaving e&f, d, A, c.
    for (const char* p : {"/s/a.SSN", "/s/b.SSN", "/s/c.SSN", "/s/A.ssn", "/s/d.SSN", "/s/e&f.SSN"}) list.add(p);
    ASSERT_EQ(list.entries().size(), 4u);
    EXPECT_EQ(list.entries()[0], "/s/e&f.SSN");
    EXPECT_EQ(list.entries()[2], "/s/A.ssn");
    EXPECT_EQ(list.entries()[3], "/s/c.SSN");
    // The "&" in the path is doubled because a single one marks the menu's shortcut letter.
    EXPECT_EQ(list.menuText(0), "&1 /s/e&&f.SSN");
    EXPECT_EQ(list.menuText(3), "&4 /s/c.SSN");
    EXPECT_EQ(list.menuText(4), "");
    list.remove(1);
    EXPECT_EQ(list.entries().size(), 3u);
}

TEST_F(ProfileFile, RecentFilesSurviveInTheProfile) {
    RecentFileList list;
    list.add("/s/one.SSN");
    list.add("/s/two.SSN");
    {
        IniProfile p(path);
        list.save(p);
    }
    IniProfile p(path);
    RecentFileList back;
    back.load(p);
    EXPECT_EQ(back.entries(), list.entries());
    back.remove(0);
    back.save(p);
    IniProfile p2(path);
    // Saving the shorter list must also delete the File2 entry of the earlier save, or the removed
    // session would come back on the next load.
    EXPECT_FALSE(p2.getString("Recent File List", "File2"));
}

}  // namespace
}  // namespace workbench
