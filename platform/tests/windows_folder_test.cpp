// The Windows folder comes from windir only; the system folder matches an existing folder in any
// letter case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/windows_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Sets `windir` for one test and puts the old value back.
class WindirScope {
public:
    explicit WindirScope(const char* value) {
        if (const char* old = std::getenv("windir")) saved_ = old;
        if (value)
            ::setenv("windir", value, 1);
        else
            ::unsetenv("windir");
    }
    ~WindirScope() {
        if (saved_)
            ::setenv("windir", saved_->c_str(), 1);
        else
            ::unsetenv("windir");
    }

private:
    // Empty when the variable was unset, so the destructor can tell that from a variable set to an
    // empty text.
    std::optional<std::string> saved_;
};

TEST(WindowsFolder, ComesFromWindirOnly) {
    {
        WindirScope scope(nullptr);
        EXPECT_FALSE(windowsFolder());
        EXPECT_FALSE(systemFolder());
    }
    {
        WindirScope scope("");
        EXPECT_FALSE(windowsFolder());
    }
    {
        WindirScope scope("C:\\WINDOWS\\");
        EXPECT_EQ(windowsFolder(), "C:/WINDOWS");
        // With no matching folder found on disk, the name falls back to upper-case SYSTEM.
        EXPECT_EQ(systemFolder(), "C:/WINDOWS/SYSTEM");
    }
}

TEST(WindowsFolder, SystemFolderMatchesAnExistingFolderInAnyCase) {
    char pattern[] = "/tmp/velt-windir-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    EXPECT_EQ(systemFolderIn(root.string()), (root / "SYSTEM").string());
    fs::create_directory(root / "system");
    EXPECT_EQ(systemFolderIn(root.string()), (root / "system").string());
    // Both spellings now exist side by side, which needs a case-sensitive file system; the exact
    // name wins, and the trailing slash passed below must not appear doubled in the result.
    fs::create_directory(root / "SYSTEM");
    EXPECT_EQ(systemFolderIn(root.string() + "/"), (root / "SYSTEM").string());
    fs::remove_all(root);
}

}  // namespace
}  // namespace platform
