// Single-instance locks: a second holder of a name sees the first; names that could leave the
// lock folder fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/single_instance.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the folder's
        // real name.
        char pattern[] = "/tmp/velt-locks-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("VELT_LOCK_DIR")) saved_ = old;
        ::setenv("VELT_LOCK_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("VELT_LOCK_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("VELT_LOCK_DIR");
        fs::remove_all(folder_);
    }
    std::string folder_;
    std::optional<std::string> saved_;
};

TEST_F(SingleInstanceTest, SecondHolderOfANameSeesTheFirst) {
    // Held by pointer so that reset() below can destroy this holder, and so release the name,
    // before third asks for it.
    auto first = std::make_unique<SingleInstance>("OVINSTALL");
    EXPECT_EQ(first->state(), SingleInstance::State::Acquired);
    EXPECT_FALSE(first->anotherInstanceRunning());
    {
        SingleInstance second("OVINSTALL");
        EXPECT_TRUE(second.anotherInstanceRunning());
        SingleInstance otherName("ovdmi");
        EXPECT_EQ(otherName.state(), SingleInstance::State::Acquired);
        SingleInstance otherCase("ovinstall");  // names are case-sensitive
        EXPECT_EQ(otherCase.state(), SingleInstance::State::Acquired);
    }
    first.reset();
    SingleInstance third("OVINSTALL");
    EXPECT_EQ(third.state(), SingleInstance::State::Acquired);
}

TEST_F(SingleInstanceTest, NamesThatCouldLeaveTheFolderFail) {
    for (const char* bad : {"", "..", "a/b", "../x", "sp ace"}) {
        SingleInstance lock(bad);
        EXPECT_EQ(lock.state(), SingleInstance::State::Failed) << bad;
        // Failed is distinct from finding another holder, so a caller has to look at state() to
        // notice it.
        EXPECT_FALSE(lock.anotherInstanceRunning()) << bad;
    }
    EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace platform
