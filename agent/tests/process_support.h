// Programs started by the tests with an environment of their own; their standard error goes
// to a file the test can read.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace agenttest {

class ChildProcess {
public:
    // Starts program with arguments; env entries replace (or, with an empty value, remove)
    // variables of this process's environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& env, const std::string& stderrFile);
    ~ChildProcess();  // kills a child that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void terminate();  // SIGTERM
    // Waits for the end (killing the child after guardMs, which then counts as a failure: -1).
    int wait(int guardMs = 30000);
    bool running();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// Waits for a child that the test did not start itself (guarded as above).
int waitForPid(pid_t pid, int guardMs = 30000);
std::string readText(const std::string& path);

}  // namespace agenttest
