// Installing a component into an internal database: the derived file names, and the loaders that
// read a BIF's records into the engine's component, group and attribute records.
//
// The loaders run on the installing thread with the install guard held, on a record that no
// database holds yet, so they take no database lock. Every read is bounded by the BIF's size: a
// short or corrupt BIF gives 0x60000502 ("Invalid BIF file"), never stale bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/db_records.h"
#include "mif/bif.h"

namespace dte_status {
inline constexpr DteStatus kInvalidBif = 0x60000502;
inline constexpr DteStatus kNoComponentName = 0x60000503;
inline constexpr DteStatus kNoPathMemory = 0x60000505;
inline constexpr DteStatus kUnknownEnvironment = 0x6000050D;
inline constexpr DteStatus kNoGroupListMemory = 0x6000050E;
inline constexpr DteStatus kNoGroupName = 0x6000050F;
inline constexpr DteStatus kNoClassString = 0x60000510;
inline constexpr DteStatus kNoAttributesInGroup = 0x60000512;
inline constexpr DteStatus kNoKeyListMemory = 0x60000513;
inline constexpr DteStatus kTooManyRows = 0x60000514;
inline constexpr DteStatus kCellAttributeMissing = 0x60000515;
inline constexpr DteStatus kUnknownDataType = 0x60000516;
inline constexpr DteStatus kNoAttributeListMemory = 0x60000518;
inline constexpr DteStatus kNoAttributeName = 0x60000519;
inline constexpr DteStatus kUnknownAttributeType = 0x6000051B;
inline constexpr DteStatus kUnknownAccessType = 0x6000051C;
inline constexpr DteStatus kNoEnumMemory = 0x6000051D;
inline constexpr DteStatus kPathBufferMemory = 0x60000004;
inline constexpr DteStatus kInstallNoMemory = 0x60000703;
}  // namespace dte_status

// Changes a path's extension: from the last character (unless it is a separator) back over at
// most four characters a '.' is looked for, stopping at a separator or the start; from a '.'
// found on, the path is replaced, else the extension is appended. So with "BIF" A.MIF becomes
// A.BIF, A becomes A.BIF and A.MIFX becomes A.MIFX.BIF. A null or empty extension cuts the
// extension found. An empty path stays empty.
void DteChangeExtension(std::string& path, const char* extension);
// Deletes the file; nothing for null.
void DteRemoveFile(const char* path);
// The existing file that the path names, its last part matched without regard to case.
std::optional<std::string> DteFindDerivedFile(const std::string& path);

// The root record, the paths and all groups of the BIF into the record; the path as given becomes
// its source path.
DteStatus DteLoadComponentFromBif(const BifImage& image, const char* path, DteComponentRecord* record);
// The groups of the root's group table, with their attributes and table cells.
DteStatus DteLoadGroupsFromBif(const BifImage& image, const BifRoot& root, DteComponentRecord* component);
// The attributes of the group's attribute table, with a row value for each of the group's rows.
DteStatus DteLoadAttributesFromBif(const BifImage& image, const BifGroup& bifGroup, DteGroupRecord* group,
                                   DteComponentRecord* component);

// A BIF value as the engine stores it for an attribute of the data type: integers of types 1, 3,
// 5 and 2, 6; an OctetString of the bytes; a DisplayString of the bytes with a NUL; a 28-byte
// date. kUnknownDataType for any other type; kInvalidBif when the value cannot be read. The
// union is cleared first.
DteStatus DteBifValueToUnion(const BifValue& value, std::uint32_t type, DmiDataUnion& out);
