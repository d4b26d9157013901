// The registry's calls on keys and values, each reading the hive and writing any change back
// whole; and the place of the hive file.
#include "platform/registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/paths.h"
#include "registry_hive.h"

namespace platform {
namespace {

using hive::Key;

// Splits a key path at '\'; the empty path is the root. Empty components and over-long names
// are refused.
RegStatus splitKeyPath(std::string_view path, std::vector<std::string_view>& parts) {
    // The parts are views into the path, so its text must outlive them. "A\B" gives "A" and "B";
    // "A\" and "\A" are refused because one component is empty.
    parts.clear();
    if (path.empty()) return RegStatus::Ok;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part.size() > kMaxKeyNameLength) return RegStatus::InvalidParameter;
        parts.push_back(part);
        // Checked after the push, so exactly kMaxKeyDepth components still pass. decodeKey accepts
        // the same depth, so a key that can be created can also be read back.
        if (parts.size() > kMaxKeyDepth) return RegStatus::InvalidParameter;
        if (end == std::string_view::npos) return RegStatus::Ok;
        start = end + 1;
    }
}

Key* findSubkey(Key& key, std::string_view name) {
    for (Key& sub : key.subkeys)
        if (equalsNoCase(sub.name, name)) return &sub;
    return nullptr;
}

Key* findKey(Key& root, const std::vector<std::string_view>& parts) {
    Key* key = &root;
    for (std::string_view part : parts) {
        key = findSubkey(*key, part);
        if (key == nullptr) return nullptr;
    }
    return key;
}

std::vector<RegValue>::iterator findValue(Key& key, std::string_view name) {
    return std::find_if(key.values.begin(), key.values.end(),
                        [name](const RegValue& v) { return equalsNoCase(v.name, name); });
}

// Reads the hive and hands the key at the path to a reader.
template <typename Read>
RegStatus readKey(const std::string& hivePath, std::string_view keyPath, Read read) {
    // The tree lives only for this call, so a reader may move data out of the key but must not
    // keep pointers into it. No lock is needed: saveFile swaps in a finished file by rename, so
    // the load sees the old hive or the new one, not a mixture.
    std::vector<std::string_view> parts;
    if (RegStatus s = splitKeyPath(keyPath, parts); s != RegStatus::Ok) return s;
    Key root;
    if (RegStatus s = hive::loadFile(hivePath, root); s != RegStatus::Ok) return s;
    Key* key = findKey(root, parts);
    if (key == nullptr) return RegStatus::NotFound;
    return read(*key);
}

// One read-modify-write of the hive under its lock. The change returns its status and sets
// `changed` when there is something to write.
template <typename Change>
RegStatus modifyHive(const std::string& hivePath, Change change) {
    // The lock comes before the load; otherwise two writers could load the same tree and the later
    // save would drop the earlier change. It is held until after the save. A change must not call
    // another modifying method, which would open the lock file again and wait for this very lock.
    hive::WriteLock lock(hivePath);
    if (!lock.held()) return RegStatus::CantWrite;
    Key root;
    if (RegStatus s = hive::loadFile(hivePath, root); s != RegStatus::Ok) return s;
    bool changed = false;
    if (RegStatus s = change(root, changed); s != RegStatus::Ok) return s;
    return changed ? hive::saveFile(hivePath, root) : RegStatus::Ok;
}

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

// An empty variable counts as unset. With only HOME=/home/u set, the result is
// "/home/u/.local/share/velt2/registry.hive"; without HOME the path starts at the current folder.
std::string defaultHivePath() {
    if (std::string explicitPath = envValue("VELT_REGISTRY"); !explicitPath.empty())
        return explicitPath;
    std::string dataHome = envValue("XDG_DATA_HOME");
    if (dataHome.empty()) {
        const std::string home = envValue("HOME");
        dataHome = joinPath(home.empty() ? "." : home, ".local/share");
    }
    return joinPath(joinPath(dataHome, "velt2"), "registry.hive");
}

Registry::Registry(std::string hivePath) : hivePath_(std::move(hivePath)) {}

Registry Registry::openDefault() { return Registry(defaultHivePath()); }

RegStatus Registry::openKey(std::string_view keyPath) const {
    return readKey(hivePath_, keyPath, [](Key&) { return RegStatus::Ok; });
}

// All missing levels are added in memory and saved in one write, so a path is not left half
// created. When the key exists already, or the path is empty, nothing is written and the result is
// still Ok.
RegStatus Registry::createKey(std::string_view keyPath) {
    std::vector<std::string_view> parts;
    if (RegStatus s = splitKeyPath(keyPath, parts); s != RegStatus::Ok) return s;
    return modifyHive(hivePath_, [&parts](Key& root, bool& changed) {
        Key* key = &root;
        for (std::string_view part : parts) {
            Key* sub = findSubkey(*key, part);
            if (sub == nullptr) {
                key->subkeys.push_back(Key{std::string(part), {}, {}});
                sub = &key->subkeys.back();
                changed = true;
            }
            key = sub;
        }
        return RegStatus::Ok;
    });
}

RegStatus Registry::deleteKey(std::string_view parentPath, std::string_view subkeyName) {
    std::vector<std::string_view> parts;
    if (RegStatus s = splitKeyPath(parentPath, parts); s != RegStatus::Ok) return s;
    if (subkeyName.empty()) return RegStatus::AccessDenied;  // the parent itself stays
    if (subkeyName.find('\\') != std::string_view::npos) return RegStatus::InvalidParameter;
    return modifyHive(hivePath_, [&](Key& root, bool& changed) {
        Key* parent = findKey(root, parts);
        if (parent == nullptr) return RegStatus::NotFound;
        auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                               [subkeyName](const Key& k) { return equalsNoCase(k.name, subkeyName); });
        if (it == parent->subkeys.end()) return RegStatus::NotFound;
        // Subkeys have to be deleted first; values do not prevent the deletion and go with the
        // key.
        if (!it->subkeys.empty()) return RegStatus::AccessDenied;
        parent->subkeys.erase(it);
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::setValue(std::string_view keyPath, std::string_view valueName, RegType type,
                             const void* data, std::size_t size) {
    if (valueName.size() > kMaxValueNameLength || size > kMaxHiveBytes ||
        (data == nullptr && size != 0))
        return RegStatus::InvalidParameter;
    std::vector<std::string_view> parts;
    if (RegStatus s = splitKeyPath(keyPath, parts); s != RegStatus::Ok) return s;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return modifyHive(hivePath_, [&](Key& root, bool& changed) {
        Key* key = findKey(root, parts);
        if (key == nullptr) return RegStatus::NotFound;
        // The key must exist; only the value is created on demand. An existing value keeps its
        // position and the spelling of its name, while its type and data are replaced.
        auto it = findValue(*key, valueName);
        if (it == key->values.end()) {
            key->values.push_back(RegValue{std::string(valueName), type, {}});
            it = std::prev(key->values.end());
        }
        it->type = type;
        it->data.assign(bytes, bytes + size);
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::setString(std::string_view keyPath, std::string_view valueName,
                              std::string_view text) {
    // The terminating NUL is part of the stored data: "abc" takes 4 bytes, an empty text 1.
    std::string withNul(text);
    withNul.push_back('\0');
    return setValue(keyPath, valueName, RegType::String, withNul.data(), withNul.size());
}

RegStatus Registry::deleteValue(std::string_view keyPath, std::string_view valueName) {
    std::vector<std::string_view> parts;
    if (RegStatus s = splitKeyPath(keyPath, parts); s != RegStatus::Ok) return s;
    return modifyHive(hivePath_, [&](Key& root, bool& changed) {
        Key* key = findKey(root, parts);
        if (key == nullptr) return RegStatus::NotFound;
        auto it = findValue(*key, valueName);
        if (it == key->values.end()) return RegStatus::NotFound;
        key->values.erase(it);
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::queryValue(std::string_view keyPath, std::string_view valueName,
                               RegValue& out) const {
    return readKey(hivePath_, keyPath, [&](Key& key) {
        auto it = findValue(key, valueName);
        if (it == key.values.end()) return RegStatus::NotFound;
        out = std::move(*it);
        return RegStatus::Ok;
    });
}

// On entry size is the buffer's room, on return the value's length. Without a buffer the call just
// asks for the length; without both it tells the type or whether the value exists.
RegStatus Registry::queryValue(std::string_view keyPath, std::string_view valueName,
                               RegType* type, std::uint8_t* data, std::uint32_t* size) const {
    if (size == nullptr && data != nullptr) return RegStatus::InvalidParameter;
    RegValue value;
    if (RegStatus s = queryValue(keyPath, valueName, value); s != RegStatus::Ok) return s;
    if (type != nullptr) *type = value.type;
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    if (size == nullptr) return RegStatus::Ok;
    const std::uint32_t room = *size;
    *size = needed;
    if (data == nullptr) return RegStatus::Ok;
    // With a 6-byte value and room for 4, size is already 6 here and nothing is copied, so the
    // caller can retry with a larger buffer.
    if (room < needed) return RegStatus::MoreData;
    if (needed != 0) std::memcpy(data, value.data.data(), needed);
    return RegStatus::Ok;
}

RegStatus Registry::queryString(std::string_view keyPath, std::string_view valueName,
                                std::string& out) const {
    RegValue value;
    if (RegStatus s = queryValue(keyPath, valueName, value); s != RegStatus::Ok) return s;
    if (value.type != RegType::String && value.type != RegType::ExpandString)
        return RegStatus::NotFound;
    // The text ends at the first NUL, or at the end of the data when the value was stored without
    // one.
    const auto nul = std::find(value.data.begin(), value.data.end(), std::uint8_t{0});
    out.assign(value.data.begin(), nul);
    return RegStatus::Ok;
}

RegStatus Registry::enumSubkeys(std::string_view keyPath, std::vector<std::string>& names) const {
    return readKey(hivePath_, keyPath, [&names](Key& key) {
        // Cleared only once the key is found, so a failed call leaves the caller's list as it was.
        names.clear();
        for (const Key& sub : key.subkeys) names.push_back(sub.name);
        return RegStatus::Ok;
    });
}

RegStatus Registry::enumValues(std::string_view keyPath, std::vector<RegValue>& values) const {
    return readKey(hivePath_, keyPath, [&values](Key& key) {
        values = std::move(key.values);
        return RegStatus::Ok;
    });
}

}  // namespace platform
