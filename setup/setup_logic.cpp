// The installer's steps without windows or threads: the mode, the places, the file copies and
// deletions, the registry entries and the progress picture's geometry.
#include "setup/setup_logic.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/windows_folder.h"
#include "setup/setup_texts.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::string withTrailingSlash(std::string folder) {
    // An empty folder stays empty; a slash added to it would name the root.
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

}  // namespace

std::string commandLineOf(int argc, const char* const* argv) {
    std::string line;
    // Skips the program name. Without arguments the line stays empty, which selects install.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line.push_back(' ');
        line += argv[i];
    }
    return line;
}

SetupMode modeFromCommandLine(std::string_view commandLine) {
    return commandLine == kUninstallWord ? SetupMode::Uninstall : SetupMode::Install;
}

std::string ownFolder() {
    std::error_code ec;
    // On Linux this link names the running executable, whatever the current folder is.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return withTrailingSlash(self.parent_path().string());
}

SetupPlaces currentPlaces() {
    SetupPlaces places;
    places.sourceFolder = ownFolder();
    if (const auto system = platform::systemFolder()) places.systemFolder = withTrailingSlash(*system);
    return places;
}

std::string setupRefusal(SetupMode mode, const SetupPlaces& places, const platform::Registry& registry) {
    if (!places.systemFolder.empty()) return {};
    if (mode == SetupMode::Uninstall && !recordedInstallFolder(registry).empty()) return {};
    return std::string(kNoWindowsFolderText);
}

std::string formatWithName(std::string_view format, std::string_view name) {
    std::string out(format);
    // Only the first "%s" is replaced, and one inside the name is not expanded again. A format
    // without it comes back unchanged.
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

std::string uninstallCommand(std::string_view systemFolder) {
    return formatWithName(kUninstallCommandFormat, systemFolder);
}

std::string absoluteFolder(std::string_view systemFolder) {
    std::error_code ec;
    const fs::path folder = systemFolder.empty() ? fs::current_path(ec) : fs::absolute(fs::path(systemFolder), ec);
    if (ec) return {};
    // Drops "." and ".." by text alone, without asking the disk: "/a/./b" becomes "/a/b/".
    return withTrailingSlash(folder.lexically_normal().string());
}

bool copyFileReplacing(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    // Compares the files themselves, not their paths, so a target reached through a link or
    // another spelling is recognised as the source.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return false;
    // Lies in the target's folder, so the rename stays within one directory; the process id keeps
    // two running copies apart, as in "orva.mif.new-812".
    const std::string fresh = target + ".new-" + std::to_string(::getpid());
    if (!fs::copy_file(source, fresh, fs::copy_options::overwrite_existing, ec)) {
        // Removes what a broken copy may have left behind.
        fs::remove(fresh, ec);
        return false;
    }
    // Replaces the target in one step, so its name leads to either the old file or the complete
    // new one.
    fs::rename(fresh, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(fresh, ignored);
        return false;
    }
    return true;
}

// A file that is already missing counts as a failure too.
int deleteFileChecked(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : -1; }

void writeSetupRegistry(platform::Registry& registry, std::string_view systemFolder,
                        std::string_view installFolder) {
    // Only an existing RunServices key takes the value; a missing one is left missing.
    registry.setString(kRunServicesKey, kRunServicesValue, kRunServicesData);
    const std::string command = uninstallCommand(systemFolder);
    // Without the key the remaining values are skipped, but the RunServices value set above stays.
    if (registry.createKey(kUninstallKey) != platform::RegStatus::Ok) return;
    registry.setString(kUninstallKey, kDisplayNameValue, kProductName);
    registry.setString(kUninstallKey, kUninstallStringValue, command);
    // With an empty folder, a location recorded earlier is left as it was.
    if (!installFolder.empty()) registry.setString(kUninstallKey, kInstallLocationValue, installFolder);
}

void removeSetupRegistry(platform::Registry& registry) {
    using platform::RegStatus;
    if (registry.openKey(kRunServicesKey) == RegStatus::Ok)
        registry.deleteValue(kRunServicesKey, kRunServicesValue);
    if (registry.openKey(kUninstallKey) == RegStatus::Ok) {
        registry.deleteValue(kUninstallKey, kDisplayNameValue);
        registry.deleteValue(kUninstallKey, kUninstallStringValue);
        registry.deleteValue(kUninstallKey, kInstallLocationValue);
    }
    // The key goes last, by name from its parent, after its values were removed.
    if (registry.openKey(kUninstallParentKey) == RegStatus::Ok)
        registry.deleteKey(kUninstallParentKey, kProductName);
}

std::string recordedInstallFolder(const platform::Registry& registry) {
    std::string folder;
    // A missing key or value reads as no recorded install.
    if (registry.queryString(kUninstallKey, kInstallLocationValue, folder) != platform::RegStatus::Ok)
        return {};
    if (folder.empty() || folder.front() != '/') return {};  // only an absolute folder is trusted
    return withTrailingSlash(folder);
}

BarGeometry barGeometry(int width, int height, int progress) {
    // Keeps the split inside the bar for a progress outside 0 to 5.
    const int p = std::clamp(progress, 0, kProgressSteps);
    BarGeometry g;
    g.left = width / 8;
    g.right = 7 * width / 8;
    // Worked from left to right in whole pixels: width 800 at progress 2 gives 100 + 600 * 2 / 5 =
    // 340, and at 5 it gives 700, the right edge.
    g.split = width / 8 + 6 * width / 8 * p / kProgressSteps;
    g.top = height - 40;
    g.bottom = height - 10;
    return g;
}

// Divides first, so the height is even: width 600 gives 600 / 30 * 2 = 40, and a width below 30
// gives 0.
int bannerHeight(int width) { return width / static_cast<int>(kBanner.size()) * 2; }

}  // namespace setup
