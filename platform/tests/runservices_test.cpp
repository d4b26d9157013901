// The RunServices step: command lines split, a missing key, programs started from the system
// folder, the preparation of the system places, and programs with a folder or not executable.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/runservices.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(RunServices, CommandLinesSplitIntoProgramAndArguments) {
    struct Case {
        const char* line;
        const char* program;
        std::vector<std::string> arguments;
    };
    // Runs of blanks count as one and those at the ends add no empty words. Quotes keep "one two"
    // together and are dropped from the result, while the backslashes stay.
    const Case cases[] = {
        {"ovagent.exe", "ovagent.exe", {}},
        {"  ovagent.exe  -a   b ", "ovagent.exe", {"-a", "b"}},
        {"\"C:\\Program Files\\x.exe\" \"one two\" three", "C:\\Program Files\\x.exe", {"one two", "three"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const CommandLine line = splitCommandLine(c.line);
        EXPECT_EQ(line.program, c.program) << c.line;
        EXPECT_EQ(line.arguments, c.arguments) << c.line;
    }
}

class RunServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velt-runsvc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "WINDOWS" / "SYSTEM");
        // savedWindir_ stays empty when the variable was unset, so TearDown can tell unset from
        // set to an empty text.
        if (const char* old = std::getenv("windir")) savedWindir_ = old;
        ::setenv("windir", (root_ / "WINDOWS").c_str(), 1);
        // Registry takes its path when built, and the folder's name is known only now, hence the
        // optional.
        registry_.emplace((root_ / "registry.hive").string());
    }
    void TearDown() override {
        if (savedWindir_)
            ::setenv("windir", savedWindir_->c_str(), 1);
        else
            ::unsetenv("windir");
        fs::remove_all(root_);
    }
    // A program that writes its arguments to the marker file.
    void writeProgram(const fs::path& path) const {
        std::ofstream out(path);
        out << "#!/bin/sh\necho \"$@\" > '" << (root_ / "marker").string() << "'\n";
        out.close();
        // A new file has no execute bit, and resolveProgram would pass over it.
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string marker() const {
        std::ifstream in(root_ / "marker");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
    std::optional<std::string> savedWindir_;
    std::optional<Registry> registry_;
};

TEST_F(RunServicesTest, MissingKeyStartsNothing) {
    std::vector<ServiceStart> starts;
    EXPECT_EQ(startRunServices(*registry_, starts), RegStatus::NotFound);
    EXPECT_TRUE(starts.empty());
}

TEST_F(RunServicesTest, StartsEveryRegisteredProgramFromTheSystemFolder) {
    // The case differs from the registered "agent.exe", so the start depends on the lookup that
    // ignores case.
    writeProgram(root_ / "WINDOWS" / "SYSTEM" / "Agent.EXE");
    std::string error;
    // Must come before setString, which doesn't create a missing key.
    ASSERT_TRUE(prepareSystemPlaces(*registry_, error)) << error;
    ASSERT_EQ(registry_->setString(kRunServicesKey, "ORVA DMI 2.0", "agent.exe one two"), RegStatus::Ok);
    ASSERT_EQ(registry_->setString(kRunServicesKey, "Gone", "missing.exe"), RegStatus::Ok);
    const std::uint32_t number = 1;
    ASSERT_EQ(registry_->setValue(kRunServicesKey, "NotAText", RegType::Dword, &number, 4), RegStatus::Ok);

    std::vector<ServiceStart> starts;
    ASSERT_EQ(startRunServices(*registry_, starts), RegStatus::Ok);
    // Three values but two entries: the Dword is skipped without a trace, while the missing
    // program is still reported.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].valueName, "ORVA DMI 2.0");
    EXPECT_EQ(starts[0].program, (root_ / "WINDOWS" / "SYSTEM" / "Agent.EXE").string());
    // Has to stop the test on failure, because waitpid with -1 would wait for any child.
    ASSERT_GT(starts[0].pid, 0);
    int status = -1;
    // The script has finished writing the marker once this returns, so reading it earlier could
    // find it missing or empty.
    ASSERT_EQ(::waitpid(starts[0].pid, &status, 0), starts[0].pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(marker(), "one two\n");

    EXPECT_EQ(starts[1].pid, -1);
    EXPECT_EQ(starts[1].error, ENOENT);
}

TEST_F(RunServicesTest, PreparingWithoutWindirMakesNothingAndSaysWhatToSet) {
    ::unsetenv("windir");
    std::string error;
    EXPECT_FALSE(prepareSystemPlaces(*registry_, error));
    EXPECT_NE(error.find("windir is not set"), std::string::npos) << error;
    EXPECT_NE(error.find("export windir="), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(registry_->hivePath()));
}

TEST_F(RunServicesTest, PreparingMakesTheSystemFolderAndTheKey) {
    fs::remove_all(root_ / "WINDOWS");
    std::string error;
    ASSERT_TRUE(prepareSystemPlaces(*registry_, error)) << error;
    EXPECT_TRUE(fs::is_directory(root_ / "WINDOWS" / "SYSTEM"));
    EXPECT_EQ(registry_->openKey(kRunServicesKey), RegStatus::Ok);
}

TEST_F(RunServicesTest, ProgramsWithAFolderAndThoseNotExecutable) {
    writeProgram(root_ / "tool");
    EXPECT_EQ(resolveProgram((root_ / "tool").string()), (root_ / "tool").string());
    // The file is there but has no execute bit, so the name doesn't resolve.
    std::ofstream(root_ / "WINDOWS" / "SYSTEM" / "plain.txt") << "data";
    EXPECT_FALSE(resolveProgram("plain.txt"));
    EXPECT_FALSE(resolveProgram(""));
    EXPECT_TRUE(resolveProgram("sh"));  // PATH is the last place looked at
}

}  // namespace
}  // namespace platform
