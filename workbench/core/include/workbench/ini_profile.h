// The program's profile: an INI file with sections and entries (names compare without case).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace workbench {

// $XDG_CONFIG_HOME/velt2/velt2.ini, else ~/.config/velt2/velt2.ini.
std::string defaultProfilePath();

class IniProfile {
public:
    // Reads the file when it exists (at most 1 MiB of it); a missing file is an empty profile.
    explicit IniProfile(std::string path);

    const std::string& path() const { return path_; }
    std::optional<std::string> getString(std::string_view section, std::string_view entry) const;
    std::string getString(std::string_view section, std::string_view entry, std::string_view fallback) const;
    // Each write goes to disk at once (a new file, then a rename); false when it could not.
    bool writeString(std::string_view section, std::string_view entry, std::string_view value);
    bool deleteEntry(std::string_view section, std::string_view entry);

private:
    struct Entry {
        std::string name, value;
    };
    // Names are found through an index by their case-folded form, so reading and looking up
    // take the same time per entry however many there are.
    using NameIndex = std::unordered_map<std::string, std::size_t>;
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        NameIndex index;  // folded entry name -> position in entries

        Entry* find(std::string_view entry);
        // The entry, or a new one at the end with an empty value.
        Entry& findOrAdd(std::string_view entry, bool& added);
        void erase(std::string_view entry, bool& erased);
    };
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    Section& findOrAddSection(std::string_view name);
    bool save() const;

    std::string path_;
    std::vector<Section> sections_;
    NameIndex sectionIndex_;  // folded section name -> position in sections_
};

}  // namespace workbench
