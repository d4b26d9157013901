// The application's open connections, in the order they were made. An entry's command id is
// always 36865 plus its index, so removing an entry moves the later ones down with their ids.
// At most 127 entries: the command ranges of choosing (36865-36992) and of disconnecting one
// system (36994-37120) then reach every entry and never run into the next range.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace workbench {

// How a system's internal database is to be built (the radios of the connection dialog).
namespace creation_method {
inline constexpr int kMifFolder = 0;          // install every MIF of the data directory
inline constexpr int kSchemaFromTarget = 1;   // not supported
inline constexpr int kSchemaAndValues = 2;    // not supported
inline constexpr int kNone = 3;               // no internal database now
}  // namespace creation_method

inline constexpr unsigned kFirstConnectionCommand = 36865;
inline constexpr unsigned kFirstDisconnectCommand = 36994;
inline constexpr std::size_t kMaxConnections = 127;

struct ConnectionEntry {
    std::string systemName;  // for an entry without an engine connection; else the engine's
    unsigned commandId = 0;
    void* engineConnection = nullptr;  // owned by the entry's holder (closed when removed)
    int creationMethod = creation_method::kNone;
    std::string dataDirectory;  // with methods 0 and 1, empty for the others
};

class ConnectionList {
public:
    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool full() const { return entries_.size() >= kMaxConnections; }
    const std::vector<ConnectionEntry>& entries() const { return entries_; }
    // The entry at the index, or null.
    const ConnectionEntry* find(std::size_t index) const;
    // Appends as it stands (tests build lists this way).
    void add(ConnectionEntry entry) { entries_.push_back(std::move(entry)); }
    // Appends with the command id of the next index; false (nothing added) when full.
    bool append(ConnectionEntry entry);
    // Takes the entry out; the later entries move down one index and one command id.
    std::optional<ConnectionEntry> removeAt(std::size_t index);
    void clear() { entries_.clear(); }

private:
    std::vector<ConnectionEntry> entries_;
};

// The index a choose command (36865 + i) or a disconnect command (36994 + i) names.
std::optional<std::size_t> chosenConnectionIndex(unsigned commandId);
std::optional<std::size_t> disconnectedConnectionIndex(unsigned commandId);

}  // namespace workbench
