// The profile INI file: read once into sections and entries indexed by their folded names,
// written back whole after each change.
#include "workbench/ini_profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace workbench {
namespace {

// Holds the profile in memory as ordered sections and entries, with folded names mapped to
// positions so that lookups ignore case. The constructor fills this from the file, the getters
// read only memory, and writeString and deleteEntry change memory first and then call save(),
// which rewrites the file. Comment lines and lines without '=' are not stored, so a save does not
// write them back. Each index position must match the item's place in its list, which is why
// additions append and erase renumbers.
constexpr std::size_t kMaxProfileBytes = 1 << 20;

// Stripping '\r' makes files with CRLF line ends read like those with LF; getline has already
// removed the '\n'.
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
    // An empty XDG_CONFIG_HOME counts as unset. With HOME missing too, the path becomes relative:
    // ./.config/velt2/velt2.ini.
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
    // A file that cannot be opened is no error here: the profile starts out empty.
    if (!in) return;
    std::string text(kMaxProfileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to the bytes really read, so that its zero padding is not parsed as text.
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::istringstream lines(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(lines, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            // A header that repeats an earlier name, in whatever case, continues that section.
            current = &findOrAddSection(trim(std::string_view(t).substr(1, t.size() - 2)));
            continue;
        }
        const std::size_t eq = t.find('=');
        // Entries ahead of the first header have no section to go to and are skipped.
        if (!current || eq == std::string::npos) continue;
        bool added = false;
        // The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c".
        Entry& e = current->findOrAdd(trim(std::string_view(t).substr(0, eq)), added);
        // The first occurrence counts, as the profile reader did.
        if (added) e.value = trim(std::string_view(t).substr(eq + 1));
    }
}

IniProfile::Entry* IniProfile::Section::find(std::string_view entry) {
    const auto it = index.find(platform::upperCopy(entry));
    return it == index.end() ? nullptr : &entries[it->second];
}

IniProfile::Entry& IniProfile::Section::findOrAdd(std::string_view entry, bool& added) {
    // emplace leaves an existing name alone. For a new one, the size taken before push_back is the
    // position the entry is about to get.
    const auto [it, inserted] = index.emplace(platform::upperCopy(entry), entries.size());
    added = inserted;
    if (inserted) entries.push_back({std::string(entry), {}});
    return entries[it->second];
}

void IniProfile::Section::erase(std::string_view entry, bool& erased) {
    const auto it = index.find(platform::upperCopy(entry));
    erased = it != index.end();
    if (!erased) return;
    const std::size_t at = it->second;
    index.erase(it);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    // With A, B, C at 0, 1, 2, erasing B moves C to place 1, so its stored 2 must drop to 1.
    for (auto& [name, position] : index) {
        if (position > at) --position;
    }
}

IniProfile::Section* IniProfile::findSection(std::string_view name) {
    const auto it = sectionIndex_.find(platform::upperCopy(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniProfile::Section* IniProfile::findSection(std::string_view name) const {
    return const_cast<IniProfile*>(this)->findSection(name);
}

IniProfile::Section& IniProfile::findOrAddSection(std::string_view name) {
    const auto [it, inserted] = sectionIndex_.emplace(platform::upperCopy(name), sections_.size());
    if (inserted) sections_.push_back({std::string(name), {}, {}});
    return sections_[it->second];
}

std::optional<std::string> IniProfile::getString(std::string_view section, std::string_view entry) const {
    Section* s = const_cast<IniProfile*>(this)->findSection(section);
    if (!s) return std::nullopt;
    const Entry* e = s->find(entry);
    if (!e) return std::nullopt;
    // An entry with an empty value gives an empty string, not nullopt, so the fallback overload
    // replaces only missing entries.
    return e->value;
}

std::string IniProfile::getString(std::string_view section, std::string_view entry, std::string_view fallback) const {
    auto v = getString(section, entry);
    return v ? *v : std::string(fallback);
}

bool IniProfile::writeString(std::string_view section, std::string_view entry, std::string_view value) {
    Section& s = findOrAddSection(section);
    // A value is one line: line breaks would start new entries when read back.
    std::string clean;
    for (char c : value) clean.push_back((c == '\n' || c == '\r') ? ' ' : c);
    bool added = false;
    s.findOrAdd(entry, added).value = std::move(clean);
    // The change stays in memory even if the save fails.
    return save();
}

bool IniProfile::deleteEntry(std::string_view section, std::string_view entry) {
    Section* s = findSection(section);
    if (!s) return true;
    bool erased = false;
    s->erase(entry, erased);
    // Deleting what is not there succeeds without touching the file.
    return erased ? save() : true;
}

bool IniProfile::save() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path_);
    // The error is not checked at this point: if the folder cannot be made, opening the temporary
    // file in it fails below.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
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
    // The old file stays in place until the new one is written and flushed; the rename then
    // replaces it in one step.
    fs::rename(temp, target, ec);
    return !ec;
}

}  // namespace workbench
