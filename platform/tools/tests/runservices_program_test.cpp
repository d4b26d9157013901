// runservices --prepare makes the simulated machine's places: the system folder of `windir`, the
// RunServices key and one network class key per simulated adapter; without `windir` it makes
// nothing and says what to set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net_class.h"
#include "platform/registry.h"
#include "platform/runservices.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error
};

class RunServicesProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velt-runsvc-prog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        hive_ = (root_ / "registry.hive").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs `runservices --prepare` with this process's environment, the hive of the test, and the
    // variables given (an empty value removes one).
    ProgramRun prepare(const std::map<std::string, std::string>& variables) const {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::size_t eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const char* name : {"windir", "VELT_ADAPTER_SIM", "VELT_ADAPTER_SIM_FILE"}) env.erase(name);
        env["VELT_REGISTRY"] = hive_;
        for (const auto& [name, value] : variables) {
            if (value.empty())
                env.erase(name);
            else
                env[name] = value;
        }
        std::vector<std::string> strings;
        for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = RUNSERVICES_PROGRAM;
        std::string flag = "--prepare";
        char* argv[] = {program.data(), flag.data(), nullptr};
        const std::string log = (root_ / "output.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        ProgramRun run;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        return run;
    }

    std::vector<std::string> adapters() const {
        const platform::Registry registry(hive_);
        std::vector<std::string> found;
        std::string value;
        for (unsigned n = 0;
             registry.queryString(platform::netClassKey(n), platform::kDeviceVxDsValue, value) == platform::RegStatus::Ok;
             ++n)
            found.push_back(value);
        return found;
    }

    fs::path root_;
    std::string hive_;
};

TEST_F(RunServicesProgram, PrepareWritesOneNetworkKeyPerSimulatedAdapter) {
    const std::string windir = (root_ / "WINDOWS").string();
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> adapters;
    };
    const Case cases[] = {
        {{{"windir", windir}}, {"OV5120.VXD"}},  // the simulator's default machine has one
        {{{"windir", windir}, {"VELT_ADAPTER_SIM", "adapters=3"}}, {"OV5120.VXD", "OV5120.VXD", "OV5120.VXD"}},
        {{{"windir", windir}, {"VELT_ADAPTER_SIM", "adapters=0"}}, {}},
    };
    for (const Case& c : cases) {
        const ProgramRun run = prepare(c.variables);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(adapters(), c.adapters) << run.output;
        EXPECT_NE(run.output.find("network adapter"), std::string::npos) << run.output;
    }
    EXPECT_TRUE(fs::is_directory(root_ / "WINDOWS" / "SYSTEM"));
    EXPECT_EQ(platform::Registry(hive_).openKey(platform::kRunServicesKey), platform::RegStatus::Ok);

    const std::string file = (root_ / "machine.sim").string();
    std::ofstream(file) << "# two adapters\nadapters=2\n";
    const ProgramRun fromFile = prepare({{"windir", windir}, {"VELT_ADAPTER_SIM_FILE", file}});
    EXPECT_EQ(fromFile.status, 0) << fromFile.output;
    EXPECT_EQ(adapters().size(), 2u);
}

TEST_F(RunServicesProgram, PrepareRefusesWhatItCannotDoAndNamesWhy) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string message;
    };
    const std::string windir = (root_ / "WINDOWS").string();
    const Case cases[] = {
        {{}, "windir is not set"},
        {{{"windir", windir}, {"VELT_ADAPTER_SIM", "adapterz=2"}}, "bad adapter simulation setting \"adapterz=2\""},
        {{{"windir", windir}, {"VELT_ADAPTER_SIM_FILE", (root_ / "none.sim").string()}},
         "cannot read the adapter simulation file"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = prepare(c.variables);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(hive_)) << run.output;  // nothing written
        EXPECT_FALSE(fs::exists(root_ / "WINDOWS")) << run.output;
    }
}

}  // namespace
