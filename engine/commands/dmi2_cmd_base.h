// The frame that every member of the command class family shares: the status of the last call,
// the intended-error list, the marker values and the helpers that corrupt a request.
#pragma once

#include <cstdint>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteRequestBlock;
struct DteTelCommand;
struct DteConnection;

// The wrong argument a tester chose for a command: a DMI status or a pseudo-code 0x60000911 to
// 0x60000917; 0 for none.
using DteUserIntendedError = std::uint32_t;

// Written in place of a handle, id or number to make it invalid.
inline constexpr std::uint32_t DteInvalidIdMarker = 0xbad0beef;
// Put in place of a language, a file name or a string value.
inline constexpr const char* DteIllegalString = "DTE~~** This is an illegal language string";

namespace dte_intended {
inline constexpr DteUserIntendedError kIllegalHandle = 0x203;
inline constexpr DteUserIntendedError kComponentNotFound = 0x102;
inline constexpr DteUserIntendedError kGroupNotFound = 0x104;
inline constexpr DteUserIntendedError kAttributeNotFound = 0x100;
inline constexpr DteUserIntendedError kExceedsMaxSize = 0x101;
inline constexpr DteUserIntendedError kIllegalToSet = 0x106;
inline constexpr DteUserIntendedError kIllegalToGet = 0x108;
inline constexpr DteUserIntendedError kRowNotFound = 0x10a;
inline constexpr DteUserIntendedError kNotSupported = 0x10d;
inline constexpr DteUserIntendedError kFileError = 0x20d;
inline constexpr DteUserIntendedError kInvalidFileType = 0x210;
inline constexpr DteUserIntendedError kCannotUninstallSp = 0x213;
inline constexpr DteUserIntendedError kFileTypeNotSupported = 0x218;
inline constexpr DteUserIntendedError kCannotUninstallGroup = 0x21a;
inline constexpr DteUserIntendedError kKeyCount = 0x60000911;
inline constexpr DteUserIntendedError kKeyType = 0x60000912;
inline constexpr DteUserIntendedError kKeyId = 0x60000913;
inline constexpr DteUserIntendedError kNullLanguage = 0x60000914;
inline constexpr DteUserIntendedError kIllFormedLanguage = 0x60000915;
inline constexpr DteUserIntendedError kDuplicateRow = 0x60000916;
inline constexpr DteUserIntendedError kValueNotKey = 0x60000917;
}  // namespace dte_intended

// The shared base: the status of the last call and the intended list (0-terminated; empty
// until ApplyIntendedError stores one).
class Dmi2CmdBase {
public:
    DmiErrorStatus status = 0;

    // The 0-terminated intended list, or null when none was stored.
    const std::uint32_t* IntendedList() const { return intended_.empty() ? nullptr : intended_.data(); }

protected:
    Dmi2CmdBase() = default;
    ~Dmi2CmdBase() = default;
    Dmi2CmdBase(const Dmi2CmdBase&) = delete;
    Dmi2CmdBase& operator=(const Dmi2CmdBase&) = delete;

    // Stores {code, 0}.
    void StoreIntended(DteUserIntendedError code) { intended_ = {code, 0}; }
    // Stores the non-zero codes in order, then 0.
    void StoreIntended(const std::vector<DteUserIntendedError>& codes);

private:
    std::vector<std::uint32_t> intended_;
};

// A new DmiString holding the text and its NUL, on the C heap (freed with DteFreeDmiString).
DmiString* DteNewDmiStringFromText(const char* text);

// When the list holds exactly one key, replaces it with two: a copy of the key and {marker,
// Counter, marker}. Other lists stay.
void DteAddInvalidKey(DmiAttributeValues** slot);
// Changes a value's type to a different one of the same storage kind (see the family's table).
void DteSwapValueType(DmiDataUnion* value);
// The first of the file types 2 to 9 that the SP of the block's handle does not list (2 when its
// list is empty); 0 when the call fails, no list comes back or all eight are listed.
std::uint32_t DteFindUnsupportedFileType(const DteRequestBlock* block);
