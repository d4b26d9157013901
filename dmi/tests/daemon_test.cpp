// dmispd as a program: its help text, and a session with it on a private socket.
#include "sp_fixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the programs themselves and looks at their output, exit status and connections. Help texts
// and refused settings go through runForOutput() and a shell, while a daemon that must keep
// running is spawned directly, used through the client library and ended with SIGTERM. Each daemon
// gets a socket and a data folder in a TempDir. Environment variables choose the socket and the
// port, so they must be set before the call or program that reads them.
extern char** environ;

using namespace dmitest;

namespace {

// Returns what the shell command wrote to stdout; stderr is included only if the command redirects
// it. A failed popen gives "". The exit status is dropped, so a caller that needs it has the shell
// echo it.
std::string runForOutput(const std::string& command) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(Daemon, HelpNamesItsOptions) {
    const std::string help = runForOutput(std::string(DMISPD_PROGRAM) + " --help");
    for (const char* option : {"--data", "--socket", "--port", "--address", "--no-tcp", "--io-threads", "--workers",
                               "--max-clients", "--local-slots", "--greeting-ms", "--idle-ms", "--requests-in-flight",
                               "--output-bytes", "--send-timeout-ms", "--held-input-bytes", "--sessions-per-client",
                               "--registrations-per-client", "--remote-database-bytes", "--ci-timeout-ms"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Each bound with its default.
    EXPECT_NE(help.find("--max-clients"), std::string::npos);
    // Defaults are printed in square brackets, so these match a default and not some other number
    // in the text.
    EXPECT_NE(help.find("[1024]"), std::string::npos) << help;
    EXPECT_NE(help.find("[16777216]"), std::string::npos) << help;
}

// dmictl's help names the socket a command would use: the variable's, the runtime folder's, the
// private folder's of this user, or the one --socket names.
TEST(Daemon, DmictlHelpNamesTheSocketItUses) {
    const std::string ctl = DMICTL_PROGRAM;
    // The last resort depends on the user's id, so the expected path is worked out at run time.
    const std::string own = "/tmp/dmispd-" + std::to_string(::getuid()) + "/dmispd.sock";
    // The variables are set or removed by env for the one command, so the test's own environment
    // does not matter. The second case shows that an empty XDG_RUNTIME_DIR counts as unset.
    const struct {
        std::string command;
        std::string socket;
    } cases[] = {
        {"env -u DMISPD_SOCKET -u XDG_RUNTIME_DIR " + ctl + " --help", own},
        {"env -u DMISPD_SOCKET XDG_RUNTIME_DIR= " + ctl + " --help", own},
        {"env -u DMISPD_SOCKET XDG_RUNTIME_DIR=/run/user/77 " + ctl + " --help", "/run/user/77/dmispd.sock"},
        {"env DMISPD_SOCKET=/srv/a/spd.sock XDG_RUNTIME_DIR=/run/user/77 " + ctl + " --help", "/srv/a/spd.sock"},
        {"env DMISPD_SOCKET=/srv/a/spd.sock " + ctl + " --socket /srv/b/spd.sock --help", "/srv/b/spd.sock"},
    };
    for (const auto& c : cases) {
        const std::string help = runForOutput(c.command);
        // The general rule, with the literal UID, is printed in every case; the line after it
        // checks the path that holds for this command.
        EXPECT_NE(help.find("/tmp/dmispd-UID/dmispd.sock"), std::string::npos) << help;
        EXPECT_NE(help.find("here: " + c.socket + ")."), std::string::npos) << c.command << "\n" << help;
    }
}

TEST(Daemon, ServesASessionOnAPrivateSocketAndStopsOnTerm) {
    TempDir dir;
    const std::string socket = dir.path() + "/spd.sock";
    const std::string data = dir.path() + "/data";
    // argv takes writable pointers, so program and options are kept in named strings. They must
    // live until the spawn has returned.
    std::string program = DMISPD_PROGRAM;
    std::string a1 = "--data", a3 = "--socket", a5 = "--no-tcp";
    char* argv[] = {program.data(), a1.data(), const_cast<char*>(data.c_str()), a3.data(),
                    const_cast<char*>(socket.c_str()), a5.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Wait until it answers (it binds its socket before it prints its line).
    int fd = -1;
    // Up to 500 tries with 10 ms between them, about 5 seconds, before the test gives up.
    for (int i = 0; i < 500 && fd < 0; ++i) {
        fd = rawConnect(socket, true);
        if (fd < 0) ::usleep(10 * 1000);
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
    // The variable set just above leads this call to the private socket.
    DmiHandle h = 0;
    ASSERT_EQ(DmiRegister(&h), 0u);
    DmiComponentList* l = nullptr;
    ASSERT_EQ(DmiListComponents(h, DMI_FIRST, 0, 0, 0, 0, &l), 0u);
    // A daemon on a new data folder starts with exactly one component, number 1.
    ASSERT_EQ(l->count, 1u);
    EXPECT_EQ(l->list[0].id, 1u);
    ReleaseDmiComponentList(l, 0);
    EXPECT_EQ(DmiUnregister(h), 0u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Ending by exit and not by the signal shows that the daemon handled SIGTERM and shut down
    // itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// DMISPD_PORT names the TCP port: 0 as with --port 0, anything but a number is refused.
TEST(Daemon, ThePortVariableIsAPortNumberOrRefused) {
    TempDir dir;
    const std::string base = std::string(DMISPD_PROGRAM) + " --data " + dir.path() + "/data --socket " + dir.path() + "/s.sock";
    // No number, a negative one, one past the highest port 65535, and digits followed by a letter.
    for (const char* bad : {"abc", "-1", "65536", "7105x"}) {
        // timeout ends a daemon that starts after all; the echoed status is then 124 instead of 2,
        // so the test fails rather than hangs.
        std::string out = runForOutput("DMISPD_PORT='" + std::string(bad) + "' timeout 10 " + base + " 2>&1; echo \"exit $?\"");
        EXPECT_NE(out.find("DMISPD_PORT"), std::string::npos) << bad << ": " << out;
        EXPECT_NE(out.find("exit 2"), std::string::npos) << bad << ": " << out;
    }

    // DMISPD_PORT=0: a free port, printed.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's stdout goes into the pipe, from which its chosen port is read.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = DMISPD_PROGRAM, data = dir.path() + "/data", socket = dir.path() + "/s.sock";
    std::string a1 = "--data", a3 = "--socket";
    char* argv[] = {program.data(), a1.data(), data.data(), a3.data(), socket.data(), nullptr};
    // An inherited DMISPD_PORT is left out below, so the child finds the name once. The 12
    // compared characters are "DMISPD_PORT=".
    std::vector<std::string> env = {"DMISPD_PORT=0"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DMISPD_PORT=", 12) != 0) env.emplace_back(*e);
    // Filled after env is complete, because a growing vector could move the strings these pointers
    // lead to.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Read byte by byte up to the first newline. The daemon goes on running, so waiting for the
    // end of its output would block.
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    const auto at = line.find("tcp 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    // The searched text is 14 characters long, so the number starts right behind its colon.
    const int port = std::atoi(line.c_str() + at + 14);
    EXPECT_GT(port, 0);
    EXPECT_NE(port, 7105);
    const std::string target = "127.0.0.1:" + std::to_string(port);
    ConnectionInfo* info = NewConnectionInfo(target.c_str(), "dce", "ncacn_ip_tcp", 0, nullptr);
    DmiHandle h = 0;
    EXPECT_EQ(RegisterOverConnection(&h, info), 0u);
    if (h != 0) {
        EXPECT_EQ(DmiUnregister(h), 0u);
    }
    ReleaseConnectionInfo(info, 0);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

// A client's target without a port takes DMISPD_PORT's; one that is no port is an address error.
TEST(Daemon, AClientRefusesAPortVariableThatIsNoPort) {
    // The address has no port, so the client takes it from the variable. The variable belongs to
    // the test process and is removed after the loop, or it would reach later tests.
    ConnectionInfo* info = NewConnectionInfo("127.0.0.1", "dce", "ncacn_ip_tcp", 0, nullptr);
    // 0 is refused here although the daemon accepts it: it can ask for a free port to listen on,
    // but names none to connect to.
    for (const char* bad : {"abc", "0", "99999"}) {
        ::setenv("DMISPD_PORT", bad, 1);
        DmiHandle h = 0;
        EXPECT_EQ(RegisterOverConnection(&h, info), static_cast<DmiErrorStatus>(DMIERR_RPC_INVALID_ADDRESS)) << bad;
    }
    ::unsetenv("DMISPD_PORT");
    ReleaseConnectionInfo(info, 0);
}

}  // namespace
