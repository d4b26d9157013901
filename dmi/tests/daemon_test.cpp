// dmispd as a program: its help text, and a session with it on a private socket.
#include "sp_fixture.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs the daemon once for its help text and once as a child process that a client session talks
// to. The second test polls the socket until the child accepts, points the library at it through
// DMISPD_SOCKET, and then stops the child with SIGTERM.
extern char** environ;

using namespace dmitest;

namespace {

// Captures standard output only, and returns an empty string if the command cannot be started.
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
    for (const char* option : {"--data", "--socket", "--port", "--address", "--no-tcp"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Daemon, ServesASessionOnAPrivateSocketAndStopsOnTerm) {
    TempDir dir;
    const std::string socket = dir.path() + "/spd.sock";
    const std::string data = dir.path() + "/data";
    std::string program = DMISPD_PROGRAM;
    std::string a1 = "--data", a3 = "--socket", a5 = "--no-tcp";
    char* argv[] = {program.data(), a1.data(), const_cast<char*>(data.c_str()), a3.data(),
                    const_cast<char*>(socket.c_str()), a5.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Wait until it answers (it binds its socket before it prints its line).
    int fd = -1;
    // At most 500 tries with 10 ms pauses, so about five seconds.
    for (int i = 0; i < 500 && fd < 0; ++i) {
        fd = rawConnect(socket, true);
        if (fd < 0) ::usleep(10 * 1000);
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
    DmiHandle h = 0;
    ASSERT_EQ(DmiRegister(&h), 0u);
    DmiComponentList* l = nullptr;
    ASSERT_EQ(DmiListComponents(h, DMI_FIRST, 0, 0, 0, 0, &l), 0u);
    // A new data directory holds a single component, the SP itself, with id 1.
    ASSERT_EQ(l->count, 1u);
    EXPECT_EQ(l->list[0].id, 1u);
    ReleaseDmiComponentList(l, 0);
    EXPECT_EQ(DmiUnregister(h), 0u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Fails if the signal's default action ended the process, so the daemon must handle SIGTERM
    // and exit with 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
