// Shared pieces of the installer's tests: a scratch tree with a Windows folder, a registry hive
// and a source folder holding the four files, and scoped environment variables.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "setup/setup_logic.h"
#include "setup/setup_texts.h"

namespace setup::testing {

namespace fs = std::filesystem;

// Sets (or with a null value unsets) an environment variable for one scope.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvScope() {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Changes the current folder for one scope.
class CwdScope {
public:
    explicit CwdScope(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
    ~CwdScope() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// root/src holds the four files, root/WINDOWS/SYSTEM is the system folder, root/registry.hive
// the hive; `windir` points at root/WINDOWS while the tree lives.
class ScratchTree {
public:
    ScratchTree() {
        char pattern[] = "/tmp/velt-setup-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        root = pattern;
        source = root / "src";
        windows = root / "WINDOWS";
        system = windows / "SYSTEM";
        hive = (root / "registry.hive").string();
        fs::create_directories(source);
        fs::create_directories(system);
        for (std::string_view name : kSetupFiles) writeFile(source / std::string(name), contentOf(name));
        fs::permissions(source / "ovagent.exe", fs::perms::owner_all);
        windir_.emplace("windir", windows.c_str());
    }
    ~ScratchTree() {
        windir_.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static std::string contentOf(std::string_view name) { return "contents of " + std::string(name) + "\n"; }

    void seedRunServices() const {
        platform::Registry reg(hive);
        reg.createKey(kRunServicesKey);
    }
    SetupPlaces places() const {
        SetupPlaces p = currentPlaces();
        p.sourceFolder = source.string() + "/";
        return p;
    }
    void unsetWindir() { windir_.emplace("windir", nullptr); }

    fs::path root, source, windows, system;
    std::string hive;

private:
    std::optional<EnvScope> windir_;
};

}  // namespace setup::testing
