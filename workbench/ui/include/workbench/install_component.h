// Installing one component into a system's Service Provider database, its internal database or
// both, with the wait box and the failure box; the install dialog and the building of a new
// connection's internal database use it. Window thread only.
#pragma once

#include <string>

namespace workbench {

// The database choices of the install and uninstall dialogs.
inline constexpr int kInstallSp = 0;
inline constexpr int kInstallInternal = 1;
inline constexpr int kInstallBoth = 2;

// 1 when every install it tried succeeded, else 0 (after a "Component Installation Failed"
// box). With both databases the internal one is left alone when the Service Provider refused
// the component. Paths are used as given; the wait box shows them in capitals.
int InstallComponent(void* connection, int choice, const std::string& spPath, const std::string& internalPath);

}  // namespace workbench
