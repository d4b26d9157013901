// The connection list's entries and their command ids.
#include "workbench/connection_list.h"

#include "resources/command_ids.h"

namespace workbench {

const ConnectionEntry* ConnectionList::find(std::size_t index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

bool ConnectionList::append(ConnectionEntry entry) {
    if (full()) return false;
    entry.commandId = kFirstConnectionCommand + static_cast<unsigned>(entries_.size());
    entries_.push_back(std::move(entry));
    return true;
}

std::optional<ConnectionEntry> ConnectionList::removeAt(std::size_t index) {
    if (index >= entries_.size()) return std::nullopt;
    ConnectionEntry removed = std::move(entries_[index]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < entries_.size(); ++i) {
        entries_[i].commandId = kFirstConnectionCommand + static_cast<unsigned>(i);
    }
    return removed;
}

std::optional<std::size_t> chosenConnectionIndex(unsigned commandId) {
    if (commandId < kFirstConnectionCommand || commandId > cmd::kConnectionLast) return std::nullopt;
    return commandId - kFirstConnectionCommand;
}

std::optional<std::size_t> disconnectedConnectionIndex(unsigned commandId) {
    if (commandId < kFirstDisconnectCommand || commandId > cmd::kDisconnectLast) return std::nullopt;
    return commandId - kFirstDisconnectCommand;
}

}  // namespace workbench
