// The programs of the RunServices key: command lines split into program and arguments, the
// program looked for in the system places, and each started detached.
#include "platform/runservices.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/windows_folder.h"

extern char** environ;

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool hasSeparator(std::string_view s) {
    for (char c : s)
        if (isSeparator(c)) return true;
    return false;
}

// Folders can have execute bits too, hence the regular file test. The error_code overload makes a
// missing file give false instead of an exception.
bool isExecutableFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findIn(const std::string& folder, std::string_view program) {
    std::optional<std::string> found = findNoCase(joinPath(folder, program));
    if (found && isExecutableFile(*found)) return found;
    return std::nullopt;
}

}  // namespace

// Blanks split words outside quotes only. A quote flips the state and is dropped, so a"b c"d gives
// the one word ab cd, and an unclosed quote runs to the end of the text. A backslash is an
// ordinary character and can't escape a quote.
CommandLine splitCommandLine(std::string_view command) {
    CommandLine out;
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < command.size() && isBlank(command[i])) ++i;
        if (i >= command.size()) break;
        std::string word;
        bool quoted = false;
        while (i < command.size() && (quoted || !isBlank(command[i]))) {
            if (command[i] == '"')
                quoted = !quoted;
            else
                word += command[i];
            ++i;
        }
        words.push_back(std::move(word));
    }
    // Blank input leaves no front() to take; the empty program returned here is refused later by
    // resolveProgram.
    if (words.empty()) return out;
    out.program = std::move(words.front());
    out.arguments.assign(std::make_move_iterator(words.begin() + 1),
                         std::make_move_iterator(words.end()));
    return out;
}

std::optional<std::string> resolveProgram(std::string_view program) {
    if (program.empty()) return std::nullopt;
    // A name with a folder is looked for at that place alone, first as written and then without
    // regard to case.
    if (hasSeparator(program)) {
        const std::string native = nativePath(program);
        if (isExecutableFile(native)) return native;
        std::optional<std::string> found = findNoCase(native);
        if (found && isExecutableFile(*found)) return found;
        return std::nullopt;
    }
    if (std::optional<std::string> system = systemFolder())
        if (auto found = findIn(*system, program)) return found;
    if (std::optional<std::string> windows = windowsFolder())
        if (auto found = findIn(*windows, program)) return found;
    // PATH comes last and, unlike the two folders above, is matched in exact case.
    const char* pathVar = std::getenv("PATH");
    std::string_view path = pathVar == nullptr ? std::string_view() : std::string_view(pathVar);
    while (!path.empty()) {
        const std::size_t colon = path.find(':');
        const std::string folder(path.substr(0, colon));
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        // An empty entry is skipped, not read as the current folder, so ":/bin" searches just
        // /bin.
        if (folder.empty()) continue;
        const std::string candidate = joinPath(folder, program);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

RegStatus startRunServices(const Registry& registry, std::vector<ServiceStart>& starts) {
    starts.clear();
    std::vector<RegValue> values;
    if (RegStatus s = registry.enumValues(kRunServicesKey, values); s != RegStatus::Ok) return s;
    for (const RegValue& value : values) {
        if (value.type != RegType::String && value.type != RegType::ExpandString) continue;
        ServiceStart start;
        start.valueName = value.name;
        for (std::uint8_t b : value.data) {
            if (b == 0) break;
            start.command += static_cast<char>(b);
        }
        const CommandLine line = splitCommandLine(start.command);
        const std::optional<std::string> program = resolveProgram(line.program);
        if (!program) {
            start.error = ENOENT;
            starts.push_back(std::move(start));
            continue;
        }
        start.program = *program;
        std::vector<std::string> argStrings;
        argStrings.push_back(start.program);
        argStrings.insert(argStrings.end(), line.arguments.begin(), line.arguments.end());
        std::vector<char*> argv;
        // argv points into argStrings, so the strings must be complete first: growing the vector
        // afterwards could move them and leave dangling pointers.
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Group 0 gives the child a new process group numbered by its own pid, so a signal sent to
        // the caller's group, such as Ctrl+C at a terminal, doesn't reach it.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = -1;
        // posix_spawn returns its error number and doesn't set errno. The child isn't waited for
        // here, so reaping start.pid is left to the caller.
        const int rc = posix_spawn(&pid, start.program.c_str(), nullptr, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        if (rc == 0)
            start.pid = pid;
        else
            start.error = rc;
        starts.push_back(std::move(start));
    }
    return RegStatus::Ok;
}

bool prepareSystemPlaces(Registry& registry, std::string& error) {
    const std::optional<std::string> system = systemFolder();
    if (!system) {
        error = "windir is not set: set it to the simulated machine's Windows folder, outside the "
                "source checkout, for example: export windir=\"$HOME/.local/share/velt2/WINDOWS\"";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(*system, ec);
    if (ec) {
        error = "cannot create the system folder " + *system + ": " + ec.message();
        return false;
    }
    if (RegStatus s = registry.createKey(kRunServicesKey); s != RegStatus::Ok) {
        error = "cannot create the RunServices key in " + registry.hivePath() + " (error " +
                std::to_string(static_cast<int>(s)) + ")";
        return false;
    }
    return true;
}

}  // namespace platform
