// Path helpers: split and extension change with either separator, and names found whatever
// their letter case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {
namespace {

TEST(Paths, SplitAndChangeExtensionWithEitherSeparator)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
        const char* withBif;
    };
    // The folder keeps its last separator and the extension its dot. Only the last dot after the
    // last separator counts: the one in "/tmp/a.b/noext" belongs to the folder, and "x.tar.gz"
    // splits into "x.tar" and ".gz".
    const Case cases[] = {
        {"C:\\mifs\\disk.mif", "C:\\mifs\\", "disk", ".mif", "C:\\mifs\\disk.BIF"},
        {"/tmp/a.b/noext", "/tmp/a.b/", "noext", "", "/tmp/a.b/noext.BIF"},
        {"mixed\\dir/x.tar.gz", "mixed\\dir/", "x.tar", ".gz", "mixed\\dir/x.tar.BIF"},
        {"plain", "", "plain", "", "plain.BIF"},
    };
    for (const Case& c : cases) {
        const PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.ext) << c.path;
        EXPECT_EQ(changeExtension(c.path, "BIF"), c.withBif) << c.path;
        // The new extension may come with or without its dot.
        EXPECT_EQ(changeExtension(c.path, ".BIF"), c.withBif) << c.path;
    }
    EXPECT_EQ(changeExtension("a\\b.mif", ""), "a\\b");
    EXPECT_EQ(nativePath("a\\b\\c.mif"), "a/b/c.mif");
    EXPECT_EQ(joinPath("dir", "f"), "dir/f");
    // A folder that already ends in either separator gets no second one.
    EXPECT_EQ(joinPath("dir\\", "f"), "dir\\f");
    EXPECT_TRUE(equalsNoCase("Disk.MIF", "dISK.mif"));
    EXPECT_FALSE(equalsNoCase("Disk.MIF", "Disk.MI"));
    EXPECT_EQ(upperCopy("a\\b.mif"), "A\\B.MIF");
}

TEST(Paths, FindsDerivedNameCaseInsensitively)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("velt-paths-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file exists before the
    // lookup.
    std::ofstream(dir / "Disk.Bif") << "x";
    fs::create_directories(dir / "DISK.TOK");  // a folder never matches

    const auto found = findNoCase((dir / "DISK.BIF").string());
    ASSERT_TRUE(found.has_value());
    // The result carries the name as stored on disk, not as asked for.
    EXPECT_EQ(fs::path(*found).filename(), "Disk.Bif");
    EXPECT_FALSE(findNoCase((dir / "disk.tok").string()).has_value());
    EXPECT_FALSE(findNoCase((dir / "none.bif").string()).has_value());

    const std::string backslashed = dir.string() + "\\disk.bif";
    // A backslash-separated name reaches the same file once converted.
    EXPECT_TRUE(findNoCase(backslashed).has_value());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
