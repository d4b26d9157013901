// Programs started by the tests with an environment of their own, stopped and reaped within a
// guard time, and the text of the file their standard error went to.
#include "process_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a child program with a merged environment, sends its output to a file, and collects its
// exit status exactly once. ChildProcess remembers that it has reaped its child, and the
// destructor, terminate, wait and running all consult that mark, so no signal goes to a process
// number the system may have given away. Waiting is polling against a deadline, after which the
// child is killed and the result is -1.
extern char** environ;

namespace agenttest {

namespace {

// A death by signal maps to 128 plus its number, so SIGKILL (9) reads as 137 and cannot pass for a
// clean exit of 0.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Polls for the child's end; a child that outlives the guard is killed.
int reap(pid_t pid, int guardMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return exitCodeOf(status);
        // Zero means the child still runs. An error other than an interruption, such as a process
        // that is no child of this one, ends the wait at once.
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& env, const std::string& stderrFile)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            all.erase(name);
        } else {
            all[name] = value;
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : all) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once envStrings is complete, since growing the vector would move the
    // strings and leave them dangling. The same holds for args below.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    // Everything was allocated before the fork, so the child makes only plain system calls. A
    // program that cannot be executed still counts as started and shows up as exit code 127. The
    // file is opened for appending, so a reused path keeps the earlier text.
    if (pid_ == 0) {
        const int fd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::dup2(fd, 1);
            ::close(fd);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ChildProcess::terminate()
{
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGTERM);
}

int ChildProcess::wait(int guardMs)
{
    if (pid_ <= 0) return -1;
    if (!reaped_) {
        status_ = reap(pid_, guardMs);
        // Also set after a timeout, as reap has then killed and collected the child; later calls
        // return the stored status.
        reaped_ = true;
    }
    return status_;
}

bool ChildProcess::running()
{
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        reaped_ = true;
        // The status is kept here because the system hands it out once; a later wait() returns it.
        status_ = exitCodeOf(status);
        return false;
    }
    return true;
}

int waitForPid(pid_t pid, int guardMs) { return reap(pid, guardMs); }

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that does not exist gives an empty string.
    s << in.rdbuf();
    return s.str();
}

}  // namespace agenttest
