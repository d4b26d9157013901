// The installer's fixed names and texts.
#pragma once

#include <array>
#include <string_view>

namespace setup {

// The four files, in the order they are handled.
inline constexpr std::array<std::string_view, 4> kSetupFiles = {
    "ovagent.exe", "dyovdmi.vxd", "orva.mif", "ovsetup.exe"};
// Must stay the size of kSetupFiles plus one: SetupFlow counts a step for each file and one for
// the registry, and offers the completion at this count. The bar's split is divided by it too.
inline constexpr int kProgressSteps = 5;  // four files and the registry step

inline constexpr std::string_view kInstanceName = "OVINSTALL";
// Compared with the whole joined command line. The word is spelled again in
// kUninstallCommandFormat, so both must change together.
inline constexpr std::string_view kUninstallWord = "UNINSTALL";

inline constexpr std::string_view kInstallTitle = "ORVA Dmi 2.0 Installation";
inline constexpr std::string_view kUninstallTitle = "ORVA Dmi 2.0 Uninstallation";
// The length sets the font size: bannerHeight divides the window width by these 30 characters.
inline constexpr std::string_view kBanner = "Destop Managment Interface 2.0";

inline constexpr std::string_view kCopyFailureText = "Can't copy file %s";
inline constexpr std::string_view kCopyFailureCaption = "File Copy Failure";
inline constexpr std::string_view kDeleteFailureText = "Can't delete file %s";
inline constexpr std::string_view kDeleteFailureCaption = "File Delete Failure";
inline constexpr std::string_view kInstallDoneText = "DMI 2.0 Install OK!\nRestart computer to active.";
inline constexpr std::string_view kInstallDoneCaption = "End Installation";
inline constexpr std::string_view kUninstallDoneText = "DMI 2.0 Uninstall OK!";
inline constexpr std::string_view kUninstallDoneCaption = "End Uninstallation";
// The ends of a course in which files failed; %d counts them.
inline constexpr std::string_view kInstallFailedText = "DMI 2.0 Install failed!\n%d of the 4 files could not be copied.";
inline constexpr std::string_view kUninstallFailedText =
    "DMI 2.0 Uninstall failed!\n%d of the 4 files could not be deleted.";
// Without `windir` there is no system folder to install into or to remove from.
inline constexpr std::string_view kNoWindowsFolderText =
    "The Windows folder is not set.\nSet the environment variable windir to it and start ovsetup again.";

// Registry entries, all below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kRunServicesKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";
inline constexpr std::string_view kUninstallParentKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Serves as the display name and as the subkey to delete below kUninstallParentKey, so it must
// equal the last part of kUninstallKey.
inline constexpr std::string_view kProductName = "ORVA DMI 2.0";
inline constexpr std::string_view kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ORVA DMI 2.0";
inline constexpr std::string_view kRunServicesValue = "ORVA DMI 2.0";
inline constexpr std::string_view kRunServicesData = "ovagent.exe";
inline constexpr std::string_view kDisplayNameValue = "DisplayName";
inline constexpr std::string_view kUninstallStringValue = "UninstallString";
// The folder brings its own trailing slash: "/w/system/" gives "/w/system/ovsetup.exe UNINSTALL",
// and an empty folder leaves the bare program name.
inline constexpr std::string_view kUninstallCommandFormat = "%sovsetup.exe UNINSTALL";
// The folder the files went to (absolute, ending in '/'): the uninstall deletes there, and in
// the system folder when an entry has no such value.
inline constexpr std::string_view kInstallLocationValue = "InstallLocation";

}  // namespace setup
