// Helpers of the BIF tests: a scratch folder, little-endian byte builders and a full walk of a
// BIF through the readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mif/bif.h"

class BifScratchDir {
public:
    BifScratchDir();
    ~BifScratchDir();
    BifScratchDir(const BifScratchDir&) = delete;
    BifScratchDir& operator=(const BifScratchDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Appends little-endian fields.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& text(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& str(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())).text(s); }
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeFileText(const std::string& path, const std::string& text);

// Everything a BIF holds, read back through the readers.
struct WalkedAttribute {
    BifAttribute record;
    std::string name, description, pragma;
    std::vector<std::pair<std::uint32_t, std::string>> enumeration;
    BifValue value;
};
struct WalkedGroup {
    BifGroup record;
    std::string name, className, description, pragma;
    std::vector<std::uint32_t> keys;
    std::vector<WalkedAttribute> attributes;
    std::vector<std::vector<BifTableCell>> rows;
    std::vector<std::vector<BifValue>> rowValues;
};
struct WalkedPath {
    std::string name;
    std::vector<std::pair<std::uint32_t, std::string>> environments;  // "" for direct
    std::vector<bool> direct;
};
struct WalkedBif {
    BifRoot root;
    std::string name, description, pragma;
    std::vector<WalkedPath> paths;
    std::vector<WalkedGroup> groups;
};

// Reads every record of the BIF; the first status that is neither Ok nor Absent ends the walk.
BifStatus walkBif(const BifImage& image, WalkedBif& out);
BifStatus walkBifFile(const std::string& path, WalkedBif& out);
