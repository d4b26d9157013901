// The application's open connections, in the order they were made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace workbench {

struct ConnectionEntry {
    std::string systemName;
    unsigned commandId = 0;       // the connection's choice in the menus and the combo
    void* engineConnection = nullptr;
};

class ConnectionList {
public:
    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<ConnectionEntry>& entries() const { return entries_; }
    void add(ConnectionEntry entry) { entries_.push_back(std::move(entry)); }
    void clear() { entries_.clear(); }

private:
    std::vector<ConnectionEntry> entries_;
};

}  // namespace workbench
