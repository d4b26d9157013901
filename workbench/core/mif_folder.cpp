// Listing a folder's MIF files.
#include "workbench/mif_folder.h"

#include <algorithm>
#include <filesystem>

#include "platform/paths.h"

namespace workbench {

// Returns the full paths of the regular files in a folder that end in ".mif" in any case, sorted
// without regard to case; a folder that cannot be opened gives an empty list.
std::vector<std::string> mifFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(platform::nativePath(folder), ec);
    if (ec) return {};
    for (const std::filesystem::directory_entry& entry : it) {
        std::error_code fileError;
        if (!entry.is_regular_file(fileError)) continue;
        const std::string name = entry.path().filename().string();
        // More than four characters are required, so a file named just ".mif" is left out.
        if (name.size() > 4 && platform::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".mif")) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = platform::upperCopy(a), ub = platform::upperCopy(b);
        // Names equal but for case are ordered by their bytes, so the result does not depend on
        // the order the folder is read in: "A.MIF" comes before "a.mif".
        return ua != ub ? ua < ub : a < b;
    });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(platform::joinPath(folder, name));
    return paths;
}

}  // namespace workbench
