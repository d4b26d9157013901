// The registry's hive: its in-memory tree, its file codec and its atomic file writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::hive {

struct Key {
    std::string name;
    std::vector<RegValue> values;
    std::vector<Key> subkeys;
};

// The hive file's bytes for a tree (see registry.h for the format).
std::vector<std::uint8_t> encode(const Key& root);
// Reads a hive file's bytes; BadDatabase for anything short, corrupt or hostile.
RegStatus decode(const std::uint8_t* data, std::size_t size, Key& root);

// Reads the hive file; a missing file gives an empty root.
RegStatus loadFile(const std::string& path, Key& root);
// Writes "<path>.new" and renames it over the hive, creating the hive's folder when missing.
RegStatus saveFile(const std::string& path, const Key& root);

// An exclusive lock on "<hive>.lock" held for one read-modify-write of the hive.
class WriteLock {
public:
    explicit WriteLock(const std::string& hivePath);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform::hive
