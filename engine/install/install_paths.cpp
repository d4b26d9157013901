// The names an install derives from the path it is given: extension changes, finding a derived
// file without regard to case, and removing one.
#include <cstdio>

#include "install/install.h"
#include "platform/paths.h"

void DteChangeExtension(std::string& path, const char* extension)
{
    if (path.empty()) {
        return;
    }
    std::size_t cut = path.size();
    const std::size_t last = path.size() - 1;
    for (std::size_t i = last; !platform::isSeparator(path[i]) && last - i < 4; --i) {
        if (path[i] == '.') {
            cut = i;
            break;
        }
        if (i == 0) {
            break;
        }
    }
    path.resize(cut);
    if (extension != nullptr && *extension != '\0') {
        path += '.';
        path += extension;
    }
}

void DteRemoveFile(const char* path)
{
    if (path != nullptr) {
        std::remove(platform::nativePath(path).c_str());
    }
}

std::optional<std::string> DteFindDerivedFile(const std::string& path) { return platform::findNoCase(path); }
