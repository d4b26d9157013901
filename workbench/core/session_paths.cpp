// Derived session names: TEL, log, the default log and absolute paths for the engine.
#include "workbench/session_paths.h"

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "resources/string_table.h"

namespace workbench {

std::string userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/velt2";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.local/share/velt2";
}

std::string sessionTelPath(std::string_view sessionPath) {
    return platform::changeExtension(sessionPath, resources::loadString(resources::sid::kTelExtension));
}

std::string sessionLogPath(std::string_view sessionPath) {
    return platform::changeExtension(sessionPath, resources::loadString(resources::sid::kLogExtension));
}

std::string defaultLogPath() {
    return platform::joinPath(userDataFolder(), resources::loadString(resources::sid::kDefaultLogName));
}

std::string logPathForSubmit(std::string_view sessionPath) {
    return sessionPath.empty() ? defaultLogPath() : sessionLogPath(sessionPath);
}

std::string absolutePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return std::string(path);
    return platform::joinPath(cwd.string(), path);
}

std::string withTrailingSeparator(std::string_view folder) {
    std::string out(folder);
    if (!out.empty() && !platform::isSeparator(out.back())) out += '/';
    return out;
}

std::string fileTitleOf(std::string_view path) {
    const platform::PathParts parts = platform::splitPath(path);
    return parts.name + parts.extension;
}

std::string folderOf(std::string_view path) {
    const platform::PathParts parts = platform::splitPath(path);
    std::string folder = parts.folder;
    if (folder.size() > 1 && platform::isSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace workbench
