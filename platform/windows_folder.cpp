// The Windows folder from windir and its system folder, found in any letter case.
#include "platform/windows_folder.h"

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"

namespace platform {
namespace {

constexpr std::string_view kSystemName = "SYSTEM";

// Stops at one character, so a path that is just the root separator survives.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && isSeparator(path.back())) path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> windowsFolder() {
    const char* value = std::getenv("windir");
    if (value == nullptr || *value == '\0') return std::nullopt;
    return withoutTrailingSeparators(nativePath(value));
}

std::string systemFolderIn(std::string_view windowsFolderPath) {
    namespace fs = std::filesystem;
    const std::string folder = withoutTrailingSeparators(nativePath(windowsFolderPath));
    const std::string exact = joinPath(folder, kSystemName);
    std::error_code ec;
    if (fs::is_directory(exact, ec)) return exact;
    // Of several folders that differ only in case, the byte-wise smallest name wins.
    std::optional<std::string> best;
    // The error_code forms do not throw: a missing or unreadable folder ends the loop, and the
    // default name is returned below.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Kept apart from ec so that one entry whose type cannot be read does not end the scan.
        std::error_code typeEc;
        if (equalsNoCase(name, kSystemName) && it->is_directory(typeEc) && (!best || name < *best))
            best = std::move(name);
    }
    return joinPath(folder, best ? *best : std::string(kSystemName));
}

std::optional<std::string> systemFolder() {
    const std::optional<std::string> windows = windowsFolder();
    if (!windows) return std::nullopt;
    return systemFolderIn(*windows);
}

}  // namespace platform
