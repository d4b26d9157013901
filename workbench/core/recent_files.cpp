// The recent-session list: adding and removing entries, their menu texts, and their place in the
// profile.
#include "workbench/recent_files.h"

#include "platform/paths.h"
#include "workbench/ini_profile.h"

namespace workbench {
namespace {

// Keeps recent paths, newest first and at most size_ of them, and stores them in this profile
// section as File1, File2 and so on. Changes to the list reach the profile only when save() is
// called.
constexpr const char* kSection = "Recent File List";

std::string entryName(std::size_t i) { return "File" + std::to_string(i + 1); }

}  // namespace

void RecentFileList::add(const std::string& path) {
    if (path.empty()) return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (platform::equalsNoCase(*it, path)) {
            // A path already listed, in whatever case, moves to the front with its new spelling.
            // The loop must end here because erase invalidates the iterator.
            entries_.erase(it);
            break;
        }
    }
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > size_) entries_.resize(size_);
}

void RecentFileList::remove(std::size_t index) {
    if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string RecentFileList::menuText(std::size_t index) const {
    if (index >= entries_.size()) return {};
    std::string path;
    for (char c : entries_[index]) {
        if (c == '&') path.push_back('&');  // a literal '&' in a menu text is doubled
        path.push_back(c);
    }
    // The leading '&' marks the number as the menu's access key: "a&b" at index 0 gives "&1 a&&b".
    return "&" + std::to_string(index + 1) + " " + path;
}

void RecentFileList::load(const IniProfile& profile) {
    entries_.clear();
    for (std::size_t i = 0; i < size_; ++i) {
        auto v = profile.getString(kSection, entryName(i));
        // Gaps close up: with only File1 and File3 present, they become entries 0 and 1.
        if (v && !v->empty()) entries_.push_back(*v);
    }
}

void RecentFileList::save(IniProfile& profile) const {
    for (std::size_t i = 0; i < size_; ++i) {
        if (i < entries_.size()) {
            profile.writeString(kSection, entryName(i), entries_[i]);
        } else {
            // Clears names left over from a longer list, which load() would otherwise bring back.
            profile.deleteEntry(kSection, entryName(i));
        }
    }
}

}  // namespace workbench
