// A fresh home, programs run to their end, and dmispd as a process of its own.
#include "scratch_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "process_support.h"

namespace acceptance {
namespace fs = std::filesystem;

std::string Programs::dmispd() { return ACCEPTANCE_DMISPD; }
std::string Programs::dmictl() { return ACCEPTANCE_DMICTL; }
std::string Programs::runservices() { return ACCEPTANCE_RUNSERVICES; }
std::string Programs::stageFolder() { return ACCEPTANCE_STAGE; }
std::string Programs::ovdiagStation() { return ACCEPTANCE_OVDIAG_STATION; }
std::string Programs::ovsetupWindow() { return ACCEPTANCE_OVSETUP_WINDOW; }
std::string Programs::fixtures() { return ACCEPTANCE_FIXTURES; }

namespace {

// What a new user's session has: a home, a runtime folder of its own (where the Service
// Provider's socket goes), the Windows folder the README exports; none of the settings that
// tests or an earlier set-up may have left.
const char* const kCleared[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DMISPD_SOCKET", "DMISPD_PORT",
                                "DMISPD_DATA", "DMILINK_TIMEOUT_MS", "VELT_REGISTRY", "VELT_ADAPTER_SIM",
                                "VELT_ADAPTER_SIM_FILE", "VELT_SEGMENT_DIR"};

}  // namespace

// A failed mkdtemp leaves root_ empty and returns before any variable is touched, so ready() is
// false and the destructor has nothing to restore. Otherwise the settings change for the whole
// process, and programs started later inherit them.
ScratchHome::ScratchHome() {
    std::string pattern = (fs::temp_directory_path() / "velt-acceptance-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    ::mkdir(path("run").c_str(), 0700);
    auto keep = [this](const char* name) {
        const char* v = std::getenv(name);
        // The marker tells a variable that was absent from one that was set but empty, so the
        // destructor can restore either state.
        saved_[name] = v ? v : std::string("\x01unset");
    };
    // The value is saved before it is cleared; the other way round, keep() would record the marker
    // and the caller's setting would be lost.
    for (const char* name : kCleared) {
        keep(name);
        ::unsetenv(name);
    }
    keep("HOME");
    keep("XDG_RUNTIME_DIR");
    keep("windir");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path("run").c_str(), 1);
    ::setenv("windir", windir().c_str(), 1);
}

ScratchHome::~ScratchHome() {
    for (const auto& [name, value] : saved_) {
        if (value == "\x01unset") {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string ScratchHome::path(const std::string& relative) const { return root_ + "/" + relative; }

Finished runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& outputFile, const std::map<std::string, std::string>& env, int guardMs) {
    std::error_code ignored;
    // One file name may serve several runs, as mac.out does in the MAC test. Removing the old file
    // first keeps its text from passing for this run's output.
    fs::remove(outputFile, ignored);
    agenttest::ChildProcess child(program, arguments, env, outputFile);
    Finished f;
    f.status = child.wait(guardMs);
    f.output = agenttest::readText(outputFile);
    return f;
}

unsigned long numberAfter(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return 0;
    unsigned long n = 0;
    for (std::size_t i = at + prefix.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + static_cast<unsigned long>(text[i] - '0');
    }
    return n;
}

bool eventually(const std::function<bool()>& condition, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The condition is looked at before the clock, so it is tried at least once even with a limit
    // of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ServiceProviderProcess::ServiceProviderProcess(const ScratchHome& home) : logFile_(home.path("dmispd.out")) {}

// Defined here because the header only forward-declares ChildProcess, and unique_ptr needs the
// complete type to delete it.
ServiceProviderProcess::~ServiceProviderProcess() {
    if (child_ && child_->running()) stop();
}

bool ServiceProviderProcess::start(std::string& error) {
    // The README's way: its own socket and data folder by default, any free TCP port.
    child_ = std::make_unique<agenttest::ChildProcess>(Programs::dmispd(), std::vector<std::string>{},
                                                       std::map<std::string, std::string>{{"DMISPD_PORT", "0"}},
                                                       logFile_);
    if (!child_->started()) {
        error = "dmispd did not start";
        return false;
    }
    const std::string listening = "tcp 127.0.0.1:";
    // The child's exit also ends the wait, so a dmispd that dies at start is reported without
    // waiting out the limit. `said` is then true without a port, hence the separate test of port_
    // below.
    const bool said = eventually([&] { return numberAfter(output(), listening) != 0 || !child_->running(); });
    port_ = static_cast<std::uint16_t>(numberAfter(output(), listening));
    if (!said || port_ == 0) {
        error = "dmispd did not say where it listens: " + output();
        return false;
    }
    return true;
}

int ServiceProviderProcess::pid() const { return child_ ? child_->pid() : -1; }

bool ServiceProviderProcess::running() const { return child_ && child_->running(); }

// Gives -1 when start() was never called. child_ is kept afterwards, so pid() and running() can
// still be asked.
int ServiceProviderProcess::stop() {
    if (!child_) return -1;
    child_->terminate();
    return child_->wait(60000);
}

std::string ServiceProviderProcess::output() const { return agenttest::readText(logFile_); }

}  // namespace acceptance
