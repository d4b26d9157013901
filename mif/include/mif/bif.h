// BIF files: the compiled, binary form of one MIF component, and the readers that walk one.
//
// A BIF holds little-endian u32 fields; every reference is an absolute byte offset from the
// start of the file, 0 meaning none. Open a file with BifOpenImage, read the root, then follow
// its offsets record by record. Every image is its own handle, so several BIFs may be open at
// once; each read is checked against the file's size and gives a status, never stale bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using BifOffset = std::uint32_t;

// Record sizes in the file.
inline constexpr std::uint32_t kBifRootSize = 48;
inline constexpr std::uint32_t kBifPathSize = 12;
inline constexpr std::uint32_t kBifPathEnvironmentSize = 8;
inline constexpr std::uint32_t kBifGroupSize = 44;
inline constexpr std::uint32_t kBifKeyIdSize = 4;
inline constexpr std::uint32_t kBifAttributeSize = 48;
inline constexpr std::uint32_t kBifEnumEntrySize = 8;
inline constexpr std::uint32_t kBifTableCellSize = 12;
inline constexpr std::uint32_t kBifDateSize = 28;

// Access flags of an attribute: the low two bits give the access, the others are marks.
inline constexpr std::uint32_t kMifAccessMask = 0x03;
inline constexpr std::uint32_t kMifAccessReadOnly = 1;
inline constexpr std::uint32_t kMifAccessReadWrite = 2;
inline constexpr std::uint32_t kMifAccessWriteOnly = 3;
inline constexpr std::uint32_t kMifAccessUnsupported = 0x04;
inline constexpr std::uint32_t kMifAccessUnknown = 0x10;

// Storage as the BIF holds it (note: the opposite of the DMI numbering).
inline constexpr std::uint32_t kBifStorageCommon = 1;
inline constexpr std::uint32_t kBifStorageSpecific = 0;

// Data types (DMI numbering).
inline constexpr std::uint32_t kMifTypeCounter = 1;
inline constexpr std::uint32_t kMifTypeCounter64 = 2;
inline constexpr std::uint32_t kMifTypeGauge = 3;
inline constexpr std::uint32_t kMifTypeInteger = 5;
inline constexpr std::uint32_t kMifTypeInteger64 = 6;
inline constexpr std::uint32_t kMifTypeOctetString = 7;
inline constexpr std::uint32_t kMifTypeDisplayString = 8;
inline constexpr std::uint32_t kMifTypeDate = 11;

// Path environments: 1 Dos, 2 Macos, 3 Os2, 4 Unix, 5 Win16, 6 Win32.
inline constexpr std::uint32_t kMifEnvironmentCount = 6;

// First 8 bytes of every BIF.
struct BifHeader {
    std::array<char, 4> version{};        // "v1.0"
    std::uint8_t byteOrder = 0;           // 0 little-endian, 1 big-endian writer
    std::uint8_t offsetWidth = 4;
    std::uint8_t integerWidth = 4;
    std::uint8_t stringLengthWidth = 4;
};

struct BifRoot {  // at offset 0, 48 bytes
    BifHeader header;
    std::uint32_t reserved8 = 0;
    BifOffset name = 0;
    BifOffset description = 0;  // 0 when none
    BifOffset pragma = 0;       // 0 when none
    std::uint32_t pathCount = 0;
    BifOffset pathTable = 0;  // BifPath array, 0 when no paths
    std::uint32_t groupCount = 0;
    BifOffset groupTable = 0;  // BifGroup array, ascending ids
    std::uint32_t reserved40 = 0;
    std::uint32_t reserved44 = 0;
};

struct BifPath {  // 12 bytes
    BifOffset name = 0;
    std::uint32_t environmentCount = 0;
    BifOffset environments = 0;  // BifPathEnvironment array
};

struct BifPathEnvironment {  // 8 bytes
    std::uint32_t environmentId = 0;  // 1 Dos ... 6 Win32
    BifOffset value = 0;              // file name string, 0 for the direct interface
};

struct BifGroup {  // 44 bytes
    std::uint32_t id = 0;
    BifOffset name = 0;
    BifOffset className = 0;
    BifOffset description = 0;
    BifOffset pragma = 0;
    std::uint32_t keyCount = 0;
    BifOffset keyList = 0;  // u32 attribute ids, ascending
    std::uint32_t attributeCount = 0;
    BifOffset attributeTable = 0;  // BifAttribute array, ascending ids
    std::uint32_t cellCount = 0;
    BifOffset cellList = 0;  // BifTableCell array, row after row
};

struct BifAttribute {  // 48 bytes
    BifOffset name = 0;
    BifOffset description = 0;
    BifOffset pragma = 0;
    std::uint32_t access = 0;   // kMifAccess* flags
    std::uint32_t storage = 0;  // kBifStorage*
    std::uint32_t dataType = 0;
    std::uint32_t enumCount = 0;
    BifOffset enumTable = 0;  // BifEnumEntry array, 0 when not enumerated
    std::uint32_t maxSize = 0;
    std::uint32_t id = 0;
    std::uint32_t instrumented = 0;  // 1: the value is a path name served by instrumentation
    BifOffset value = 0;             // 0 when Unsupported, Unknown or no value
};

struct BifEnumEntry {  // 8 bytes
    std::uint32_t value = 0;
    BifOffset name = 0;
};

struct BifTableCell {  // 12 bytes
    std::uint32_t attributeId = 0;
    std::uint32_t instrumented = 0;
    BifOffset value = 0;
};

struct BifDate {  // 28 bytes: the 25-character DMI date and three bytes after it
    std::array<std::uint8_t, kBifDateSize> bytes{};
    std::string text() const { return std::string(bytes.begin(), bytes.begin() + 25); }
};

// A BifString in the file is a u32 length and that many bytes; it reads back as bytes.
using BifString = std::string;

enum class BifStatus : int {
    Ok = 0,
    Absent = 1,      // offset 0: the item is not there
    OpenFailed = 2,  // the file cannot be opened or read
    NotBif = 3,      // the file does not begin like a BIF
    OutOfRange = 4,  // the record, string or value lies (partly) past the end of the file
    Corrupt = 5,     // a count and offset of the record do not fit in the file
    BadWidth = 6,    // the header gives a width this reader cannot apply
};

const char* BifStatusText(BifStatus status);

class BifImage;
struct BifImageCloser {
    void operator()(BifImage* image) const noexcept;
};
using BifImageHandle = std::unique_ptr<BifImage, BifImageCloser>;

// Opens a BIF (also .BEQ/.BXP files, which have the same layout). None when the file cannot be
// read or does not look like a BIF; *status says which when given.
BifImageHandle BifOpenImage(std::string_view path, BifStatus* status = nullptr);
// Closes the image; the handle becomes empty. Dropping the handle does the same.
void BifCloseImage(BifImageHandle& image);
// The file's size in bytes.
std::uint64_t BifImageSize(const BifImage& image);

// Offset of the n-th element of an array (64-bit, so it never wraps).
constexpr std::uint64_t BifElementOffset(BifOffset array, std::uint32_t index,
                                         std::uint32_t recordSize) {
    return std::uint64_t{array} + std::uint64_t{index} * recordSize;
}

// Record readers. A record whose arrays (count x size at their offset) do not fit in the file
// gives Corrupt; the caller may then loop over every count of a record it got with Ok.
BifStatus BifReadRoot(const BifImage& image, BifRoot& root);
BifStatus BifReadPath(const BifImage& image, std::uint64_t offset, BifPath& path);
BifStatus BifReadPathEnvironment(const BifImage& image, std::uint64_t offset,
                                 BifPathEnvironment& environment);
BifStatus BifReadGroup(const BifImage& image, std::uint64_t offset, BifGroup& group);
BifStatus BifReadKeyId(const BifImage& image, std::uint64_t offset, std::uint32_t& keyId);
BifStatus BifReadTableCell(const BifImage& image, std::uint64_t offset, BifTableCell& cell);
BifStatus BifReadAttribute(const BifImage& image, std::uint64_t offset, BifAttribute& attribute);
BifStatus BifReadEnumEntry(const BifImage& image, std::uint64_t offset, BifEnumEntry& entry);
// Absent for offset 0.
BifStatus BifReadDate(const BifImage& image, std::uint64_t offset, BifDate& date);

// Scalar readers: they apply the header's byte order and widths.
BifStatus BifReadString(const BifImage& image, std::uint64_t offset, BifString& text);  // Absent for 0
BifStatus BifReadInteger(const BifImage& image, std::uint64_t offset, std::uint32_t& value);
BifStatus BifReadInteger64(const BifImage& image, std::uint64_t offset, std::uint64_t& value);

// Convenience readers built on the ones above.

// A value as it is stored for an attribute or a cell of the given data type.
struct BifValue {
    enum class Form { None, Integer, Integer64, Text, Date } form = Form::None;
    std::uint32_t integer = 0;
    std::uint64_t integer64 = 0;
    std::string text;  // OctetString, DisplayString, or the path name of an instrumented value
    BifDate date;
};
// Reads the value at offset by data type; an instrumented value is always the path name.
// Offset 0 gives Absent and Form::None.
BifStatus BifReadValue(const BifImage& image, std::uint64_t offset, std::uint32_t dataType,
                       bool instrumented, BifValue& value);

// The cells of a table group split into rows: a new row starts where the attribute id does not
// increase.
BifStatus BifReadTableRows(const BifImage& image, const BifGroup& group,
                           std::vector<std::vector<BifTableCell>>& rows);
