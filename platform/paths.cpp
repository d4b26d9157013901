// Path helpers: splitting a path with either separator, native paths, extensions, joins, and
// finding a file whatever the letter case of its name.
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

namespace {
std::size_t lastSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i) {
        if (isSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

// toupper is undefined for most negative values and char may be signed, hence the step through
// unsigned char.
char foldCase(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

// The parts joined again give the path back: "a\b.tar.gz" gives "a\", "b.tar" and ".gz". The dot
// is sought in the file part alone, so "v1.2/readme" has no extension.
PathParts splitPath(std::string_view path)
{
    PathParts parts;
    const std::size_t sep = lastSeparator(path);
    const std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
    if (sep != std::string_view::npos) {
        parts.folder = std::string(path.substr(0, sep + 1));
    }
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(file);
    } else {
        parts.name = std::string(file.substr(0, dot));
        parts.extension = std::string(file.substr(dot));
    }
    return parts;
}

std::string nativePath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string changeExtension(std::string_view path, std::string_view ext)
{
    const PathParts parts = splitPath(path);
    std::string out = parts.folder + parts.name;
    if (!ext.empty()) {
        if (ext.front() != '.') {
            out += '.';
        }
        out += ext;
    }
    return out;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && !isSeparator(out.back())) {
        out += '/';
    }
    // After a folder, leading separators of the name are dropped, so "a/" and "/b" give "a/b";
    // with an empty folder they stay and an absolute name remains absolute.
    while (!name.empty() && isSeparator(name.front()) && !out.empty()) {
        name.remove_prefix(1);
    }
    out += name;
    return out;
}

std::string upperCopy(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), foldCase);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldCase(x) == foldCase(y); });
}

bool fileExists(std::string_view path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::path(nativePath(path)), ec);
}

// Only the last component is matched without regard to case; the folder must exist as spelled.
std::optional<std::string> findNoCase(std::string_view path)
{
    const std::string native = nativePath(path);
    if (fileExists(native)) {
        return native;
    }
    const PathParts parts = splitPath(native);
    const std::string wanted = parts.name + parts.extension;
    const fs::path folder = parts.folder.empty() ? fs::path(".") : fs::path(parts.folder);
    // Directory order is arbitrary: of several matches the byte-wise smallest name wins.
    std::optional<std::string> best;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        std::error_code typeEc;
        if (equalsNoCase(candidate, wanted) && it->is_regular_file(typeEc) && (!best || candidate < *best)) {
            best = std::move(candidate);
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return parts.folder + *best;
}

}  // namespace platform
