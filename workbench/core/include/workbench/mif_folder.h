// The MIF files of a folder, for building a system's internal database from its data directory.
#pragma once

#include <string>
#include <vector>

namespace workbench {

// Full paths (folder, one separator, name) of the regular files whose names end in ".mif" in
// any letter case, sorted by name without regard to case (then by the name itself); names keep
// their case. Empty when the folder cannot be read.
std::vector<std::string> mifFilesIn(const std::string& folder);

}  // namespace workbench
