// Whole-file reads and writes.
#include "workbench/file_bytes.h"

#include <fstream>

#include "platform/paths.h"

namespace workbench {

bool writeFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(platform::nativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

std::optional<std::string> readFileBytes(const std::string& path, std::size_t limit) {
    std::ifstream in(platform::nativePath(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    while (bytes.size() <= limit && (in.read(buffer, sizeof buffer) || in.gcount() > 0)) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (bytes.size() > limit + 1) bytes.resize(limit + 1);
    return bytes;
}

}  // namespace workbench
