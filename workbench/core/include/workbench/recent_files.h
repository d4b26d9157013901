// The recent-session list of the File menu: four entries, newest first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace workbench {

class IniProfile;

class RecentFileList {
public:
    explicit RecentFileList(std::size_t size = 4) : size_(size) {}

    std::size_t size() const { return size_; }
    const std::vector<std::string>& entries() const { return entries_; }
    // Puts the path first; an entry naming the same file (letter case aside) moves up.
    void add(const std::string& path);
    void remove(std::size_t index);
    // "&1 name" for the menu: the index's number and the path.
    std::string menuText(std::size_t index) const;

    // Section "Recent File List", entries File1 to File4.
    void load(const IniProfile& profile);
    void save(IniProfile& profile) const;

private:
    std::size_t size_;
    std::vector<std::string> entries_;
};

}  // namespace workbench
