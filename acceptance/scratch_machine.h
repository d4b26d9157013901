// A new user's machine for the acceptance scenario: a fresh home in a private temporary folder
// (data, settings, runtime folder, Windows folder), the programs the build made, and the
// Service Provider started as the README's run command starts it, a process of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace agenttest {
class ChildProcess;
}

namespace acceptance {

// The programs of this build (their paths are set when the scenario is built).
struct Programs {
    static std::string dmispd();
    static std::string dmictl();
    static std::string runservices();
    // The installer's stage: ovsetup.exe beside the three files it installs.
    static std::string stageFolder();
    // ovdiag with a tester at its dialogs (ovdiag_station.cpp).
    static std::string ovdiagStation();
    // ovsetup with a camera at its completion box (ovsetup_window.cpp).
    static std::string ovsetupWindow();
    // The scenario's own files (MIFs of its components).
    static std::string fixtures();
};

// A fresh home: every setting the programs read points into it, for this process and the
// programs it starts. The folder is removed at the end.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    bool ready() const { return !root_.empty(); }
    const std::string& root() const { return root_; }
    // root + "/" + relative.
    std::string path(const std::string& relative) const;
    // The Windows folder of the simulated machine ($windir), where the README puts it.
    std::string windir() const { return path(".local/share/velt2/WINDOWS"); }

private:
    std::string root_;
    std::map<std::string, std::string> saved_;
};

// What a program that ran to its end left: its exit status (-1: it had to be killed) and what it
// wrote to its standard output and error.
struct Finished {
    int status = -1;
    std::string output;
};

// Runs the program to its end (a guard time kills it); the environment is this process's, with
// `env` entries added (an empty value removes the variable).
Finished runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& outputFile, const std::map<std::string, std::string>& env = {},
                  int guardMs = 120000);

// dmispd on the home's default socket and data folder, with a free TCP port of 127.0.0.1.
class ServiceProviderProcess {
public:
    explicit ServiceProviderProcess(const ScratchHome& home);
    ~ServiceProviderProcess();

    // Starts it and waits until it says where it listens; false with the reason.
    bool start(std::string& error);
    std::uint16_t tcpPort() const { return port_; }
    int pid() const;
    bool running() const;
    // Stops it as a signal stops the service; its exit status.
    int stop();
    std::string output() const;

private:
    std::string logFile_;
    std::unique_ptr<agenttest::ChildProcess> child_;
    std::uint16_t port_ = 0;
};

// The decimal number written right after the first `prefix` in the text; 0 when there is none.
unsigned long numberAfter(const std::string& text, const std::string& prefix);

// Waits (sleeping between looks, bounded) until the condition holds; its last value.
bool eventually(const std::function<bool()>& condition, int limitMs = 60000);

}  // namespace acceptance
