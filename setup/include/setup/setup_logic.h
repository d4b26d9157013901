// The installer's steps without windows or threads: the mode, the places, the file copies and
// deletions, the registry entries and the geometry of the progress picture.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace setup {

enum class SetupMode { Install, Uninstall };

// The command line without the program name: the arguments joined by single blanks.
std::string commandLineOf(int argc, const char* const* argv);
// "UNINSTALL", exactly and case-sensitively, selects uninstall; anything else installs.
SetupMode modeFromCommandLine(std::string_view commandLine);

struct SetupPlaces {
    std::string sourceFolder;  // the program's own folder, ending in '/'
    // The system folder of `windir`, ending in '/'; "" when `windir` is unset: there is no
    // system folder, and no file is copied there or deleted from it (never the current folder's).
    std::string systemFolder;
};

// The places of this process: its own folder and the system folder of `windir`.
SetupPlaces currentPlaces();
// Why the course cannot run in these places (the text of its box), "" when it can: without
// `windir` there is no system folder, so nothing is installed, and only an install that
// recorded its folder can be removed.
std::string setupRefusal(SetupMode mode, const SetupPlaces& places, const platform::Registry& registry);
// The program's own folder (ending in '/'); "" when it cannot be found.
std::string ownFolder();

// "%sovsetup.exe UNINSTALL" with the system folder path.
std::string uninstallCommand(std::string_view systemFolder);
// The text of a box with its one "%s" replaced by the file name.
std::string formatWithName(std::string_view format, std::string_view name);

// The absolute folder that the system folder path names (the current folder for "").
std::string absoluteFolder(std::string_view systemFolder);

// Copies a file over an existing target by way of a new file beside it, so a failed copy leaves
// any old target whole. A source that is the target itself fails and stays untouched.
bool copyFileReplacing(const std::string& source, const std::string& target);
// 0 when the file was deleted, -1 otherwise.
int deleteFileChecked(const std::string& path);

// The registry step of an install: the RunServices value (only where that key exists), then the
// uninstall key with its display name and uninstall command, and the install folder when
// `installFolder` is not empty. Failures are silent.
void writeSetupRegistry(platform::Registry& registry, std::string_view systemFolder,
                        std::string_view installFolder);
// The registry step of an uninstall: every entry above is removed where it exists.
void removeSetupRegistry(platform::Registry& registry);
// The folder an install recorded (ending in '/'); "" when no install is recorded.
std::string recordedInstallFolder(const platform::Registry& registry);

// Geometry of the picture for a client area of w x h pixels.
struct BarGeometry {
    int left = 0;   // W/8
    int split = 0;  // end of the done part
    int right = 0;  // 7W/8
    int top = 0;    // H - 40
    int bottom = 0; // H - 10
};
BarGeometry barGeometry(int width, int height, int progress);
// The banner's font height: (W / 30) * 2.
int bannerHeight(int width);

}  // namespace setup
