// Whole-file reads and writes.
#include "workbench/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/paths.h"

namespace workbench {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// False, with the reason of the last failed call when asked for.
bool failed(std::string* reason) {
    const int error = errno != 0 ? errno : EIO;
    if (reason) *reason = std::error_code(error, std::generic_category()).message();
    return false;
}

}  // namespace

bool writeFileBytes(const std::string& path, std::string_view bytes, std::string* reason) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(platform::nativePath(path).c_str(), "wb"));
    if (!file) return failed(reason);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return failed(reason);
    }
    // Buffered bytes that do not fit show only when the file is closed.
    if (std::fclose(file.release()) != 0) return failed(reason);
    return true;
}

std::string fileNotWrittenText(std::string_view path, std::string_view what, std::string_view reason) {
    std::string text(path);
    text += "\nThe ";
    text += what;
    text += " could not be written: ";
    text += reason;
    text += ".";
    return text;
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
