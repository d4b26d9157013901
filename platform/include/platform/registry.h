// The registry: a file-backed hive of HKEY_LOCAL_MACHINE keys and values.
//
// Keys form a tree below one unnamed root (HKEY_LOCAL_MACHINE itself). A key path names one key
// by its components separated by '\' ("SOFTWARE\Microsoft\Windows"); the empty path is the root.
// Key and value names compare case-insensitively (ASCII letters fold) and keep the case they were
// created with. A value has a name (the empty name is the key's default value), a type and bytes;
// a REG_SZ value stores its text with the terminating NUL counted in its size.
//
// Every call reads the hive file, and every change writes the whole hive to a new file beside it
// and renames that over the old one, under an exclusive lock on "<hive>.lock", so a reader sees
// either the old or the new hive and a process killed mid-write leaves the old hive intact.
// A hive that does not exist yet reads as an empty root.
//
// Hive file format, every field little-endian with the width given:
//   header:  4 bytes "VREG", u32 version (1), u32 payload length, u32 CRC-32 of the payload
//   payload: one key record, the root (whose name is empty)
//   key:     u32 name length, name bytes, u32 value count, value records,
//            u32 subkey count, key records
//   value:   u32 name length, name bytes, u32 type, u32 data length, data bytes
// A file that is short, has trailing bytes, a wrong checksum, names longer than the limits,
// duplicate names or keys nested deeper than kMaxKeyDepth is refused with RegStatus::BadDatabase.
//
// Location: the environment variable VELT_REGISTRY names the hive file; when it is unset or
// empty the hive is "$XDG_DATA_HOME/velt2/registry.hive", else "~/.local/share/velt2/registry.hive".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The registry's status codes carry the numbers of the Windows error codes they stand for, so a
// caller that passes "0 or the registry error" on can return them as they are.
enum class RegStatus : std::int32_t {
    Ok = 0,
    NotFound = 2,           // key or value missing (ERROR_FILE_NOT_FOUND)
    AccessDenied = 5,       // the key still has subkeys, or the root was to be deleted
    InvalidParameter = 87,  // malformed key path, over-long name
    MoreData = 234,         // the caller's buffer is too small; the needed size is given back
    BadDatabase = 1009,     // the hive file is corrupt or hostile (ERROR_BADDB)
    CantRead = 1012,        // the hive file cannot be read
    CantWrite = 1013,       // the hive file cannot be written
};

// Value types with their Windows numbers.
enum class RegType : std::uint32_t {
    None = 0,
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ
    Binary = 3,        // REG_BINARY
    Dword = 4,         // REG_DWORD, 4 bytes little-endian
    MultiString = 7,   // REG_MULTI_SZ
};

inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxHiveBytes = 64u * 1024u * 1024u;

struct RegValue {
    std::string name;
    RegType type = RegType::None;
    std::vector<std::uint8_t> data;
};

// The hive file that VELT_REGISTRY or the data folder names (see above).
std::string defaultHivePath();

class Registry {
public:
    explicit Registry(std::string hivePath);
    // The registry at defaultHivePath().
    static Registry openDefault();

    const std::string& hivePath() const { return hivePath_; }

    // Ok when the key exists ("opening" a key).
    RegStatus openKey(std::string_view keyPath) const;
    // Creates the key and every missing key above it; an existing key is Ok.
    RegStatus createKey(std::string_view keyPath);
    // Deletes the named subkey of an existing key with its values; AccessDenied when it has
    // subkeys of its own.
    RegStatus deleteKey(std::string_view parentPath, std::string_view subkeyName);

    // Sets a value of an existing key (the key is not created); replaces a value of that name.
    RegStatus setValue(std::string_view keyPath, std::string_view valueName, RegType type,
                       const void* data, std::size_t size);
    // Sets a REG_SZ value: the text and its terminating NUL.
    RegStatus setString(std::string_view keyPath, std::string_view valueName,
                        std::string_view text);
    RegStatus deleteValue(std::string_view keyPath, std::string_view valueName);

    RegStatus queryValue(std::string_view keyPath, std::string_view valueName,
                         RegValue& out) const;
    // Buffer form: *size holds the buffer's size on entry and the value's size on return. A null
    // data pointer asks for the size only; a buffer too small gives MoreData and leaves it as is.
    // type may be null.
    RegStatus queryValue(std::string_view keyPath, std::string_view valueName, RegType* type,
                         std::uint8_t* data, std::uint32_t* size) const;
    // A REG_SZ or REG_EXPAND_SZ value's text up to its first NUL; other types give NotFound.
    RegStatus queryString(std::string_view keyPath, std::string_view valueName,
                          std::string& out) const;

    // Names of the key's subkeys and its values, in the order they were created.
    RegStatus enumSubkeys(std::string_view keyPath, std::vector<std::string>& names) const;
    RegStatus enumValues(std::string_view keyPath, std::vector<RegValue>& values) const;

private:
    std::string hivePath_;
};

}  // namespace platform
