/*
 * Keeps an INI file in memory as ordered sections of name and value pairs. The constructor parses
 * the file once; lookups then read only memory, while a write, or a delete that finds its entry,
 * changes memory and rewrites the whole file through save. A rewrite holds only what parsing kept,
 * so comment lines and lines without '=' are not carried over. Names match without case, and their
 * stored spelling is written back.
 */
#include "workbench/ini_profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace workbench {
namespace {

constexpr std::size_t kMaxProfileBytes = 1 << 20;

// Strips '\r' too, so a file with CRLF line ends parses the same after getline has split it at
// '\n'.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string defaultProfilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty variable counts as unset. With neither it nor HOME, the path is relative to the
    // working directory: ./.config/velt2/velt2.ini.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : ".") + "/.config";
    }
    return base + "/velt2/velt2.ini";
}

IniProfile::IniProfile(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::string text(kMaxProfileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::istringstream lines(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(lines, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        // One character cannot be both '[' and ']', so the text has at least two here and size() -
        // 2 cannot wrap.
        if (t.front() == '[' && t.back() == ']') {
            const std::string name = trim(std::string_view(t).substr(1, t.size() - 2));
            // A section name that appears twice goes on filling the first one. The pointer is
            // taken again after push_back, which may move the sections.
            current = findSection(name);
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        // Splits at the first '=', so "path = a=b" gives the name "path" and the value "a=b".
        // Entries ahead of the first section header are dropped.
        const std::size_t eq = t.find('=');
        if (!current || eq == std::string::npos) continue;
        const std::string name = trim(std::string_view(t).substr(0, eq));
        const std::string value = trim(std::string_view(t).substr(eq + 1));
        bool replaced = false;
        for (Entry& e : current->entries) {
            if (platform::equalsNoCase(e.name, name)) {
                replaced = true;
                break;  // the first occurrence counts, as the profile reader did
            }
        }
        if (!replaced) current->entries.push_back({name, value});
    }
}

IniProfile::Section* IniProfile::findSection(std::string_view name) {
    for (Section& s : sections_) {
        if (platform::equalsNoCase(s.name, name)) return &s;
    }
    return nullptr;
}

const IniProfile::Section* IniProfile::findSection(std::string_view name) const {
    return const_cast<IniProfile*>(this)->findSection(name);
}

std::optional<std::string> IniProfile::getString(std::string_view section, std::string_view entry) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const Entry& e : s->entries) {
        if (platform::equalsNoCase(e.name, entry)) return e.value;
    }
    return std::nullopt;
}

std::string IniProfile::getString(std::string_view section, std::string_view entry, std::string_view fallback) const {
    auto v = getString(section, entry);
    return v ? *v : std::string(fallback);
}

bool IniProfile::writeString(std::string_view section, std::string_view entry, std::string_view value) {
    Section* s = findSection(section);
    if (!s) {
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    // A value is one line: line breaks would start new entries when read back.
    std::string clean;
    for (char c : value) clean.push_back((c == '\n' || c == '\r') ? ' ' : c);
    bool found = false;
    for (Entry& e : s->entries) {
        if (platform::equalsNoCase(e.name, entry)) {
            e.value = clean;
            found = true;
            break;
        }
    }
    if (!found) s->entries.push_back({std::string(entry), clean});
    return save();
}

bool IniProfile::deleteEntry(std::string_view section, std::string_view entry) {
    Section* s = findSection(section);
    // Nothing to delete counts as success and leaves the file untouched.
    if (!s) return true;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (platform::equalsNoCase(it->name, entry)) {
            s->entries.erase(it);
            return save();
        }
    }
    return true;
}

bool IniProfile::save() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path_);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The text goes to a neighbouring file first, so a failed write leaves the old profile as it
    // was.
    const fs::path temp = target.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const Section& s : sections_) {
            out << '[' << s.name << "]\n";
            for (const Entry& e : s.entries) out << e.name << '=' << e.value << '\n';
            out << '\n';
        }
        if (!out.flush()) return false;
    }
    // The block above has closed the stream before the rename. The call sets ec anew, so a
    // directory that could not be created shows up as a failed open instead.
    fs::rename(temp, target, ec);
    return !ec;
}

}  // namespace workbench
