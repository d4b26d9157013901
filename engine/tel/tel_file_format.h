// The TEL file's layout. All numbers are little-endian; there is no header: the file is its
// steps in TEL order and ends after the last step. A step is its first record (whose count gives
// the step's records) with that record's parts, then the step's further records, each followed
// by its parts.
//
// A record, 112 bytes:
//
// | offset | size | field                                                                 |
// |--------|------|-----------------------------------------------------------------------|
// |   0    |  4   | tag, always 20                                                        |
// |   4    |  2   | count: records of the step (first record); 0 in the others            |
// |   6    |  2   | repeat                                                                |
// |   8    |  4   | connection number (1-based)                                           |
// |  12    |  4   | connection: written 0, ignored when read (rebound on load)            |
// |  16    |  4   | component path present                                                |
// |  20    |  4   | component name present                                                |
// |  24    |  4   | component group count                                                 |
// |  28    |  4   | reserved                                                              |
// |  32    |  4   | request mode                                                          |
// |  36    |  4   | set mode                                                              |
// |  40    |  4   | values present                                                        |
// |  44    |  4   | max count                                                             |
// |  48    |  1   | get pragma                                                            |
// |  49    |  1   | get description                                                       |
// |  50    |  2   | reserved: written 0, ignored when read                                |
// |  52    |  4   | command                                                               |
// |  56    |  4   | component id                                                          |
// |  60    |  4   | component id in the internal database                                 |
// |  64    |  4   | group id                                                              |
// |  68    |  4   | attribute id                                                          |
// |  72    |  4   | flags                                                                 |
// |  76    |  4   | reserved (0xFFFFFFFF from the wizard)                                 |
// |  80    |  4   | key count                                                             |
// |  84    |  4   | user-intended error (0xFFFFFFFF is read as 0)                         |
// |  88    |  4   | row                                                                   |
// |  92    |  4   | row at step creation                                                  |
// |  96    |  4   | second text present                                                   |
// | 100    |  4   | class-or-language text present                                        |
// | 104    |  4   | key list present                                                      |
// | 108    |  4   | file list present                                                     |
//
// A "present" field is written 1 when the record holds that part and 0 when it does not; a
// reader takes any non-zero word as present. A part follows its record exactly when present, in
// this order:
// 1. component path: u32 length n (no terminating zero), n bytes;
// 2. component name: u32 n, n bytes;
// 3. values: u32 count; per value u32 attribute id, u32 data type, then the value: types 1, 3,
//    5 four bytes; 2, 6 eight bytes, low word first; 7, 8 u32 size s and the string's s bytes as
//    held; 11 the 28-byte date; any other type nothing;
// 4. second text: u32 n, n bytes;
// 5. class-or-language text: u32 n, n bytes;
// 6. key list: u32 group id, u32 values present, and when present u32 count and the values as
//    in part 3, of the types 1, 2, 3, 5, 6, 7, 8 and 11 only;
// 7. file list: u32 count; per entry u32 file type, u32 size s (0 without data), s bytes.
// A string or date that a value does not carry is written empty (size 0; the empty date).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dte_tel_file {

inline constexpr std::size_t kRecordSize = 112;
inline constexpr std::size_t kDateSize = 28;

// Field offsets of a record.
inline constexpr std::size_t kTag = 0;
inline constexpr std::size_t kCount = 4;
inline constexpr std::size_t kRepeat = 6;
inline constexpr std::size_t kConnectionNumber = 8;
inline constexpr std::size_t kConnection = 12;
inline constexpr std::size_t kPathPresent = 16;
inline constexpr std::size_t kNamePresent = 20;
inline constexpr std::size_t kGroupCount = 24;
inline constexpr std::size_t kReserved1 = 28;
inline constexpr std::size_t kRequestMode = 32;
inline constexpr std::size_t kSetMode = 36;
inline constexpr std::size_t kValuesPresent = 40;
inline constexpr std::size_t kMaxCount = 44;
inline constexpr std::size_t kGetPragma = 48;
inline constexpr std::size_t kGetDescription = 49;
inline constexpr std::size_t kReserved16 = 50;
inline constexpr std::size_t kCommand = 52;
inline constexpr std::size_t kComponentId = 56;
inline constexpr std::size_t kDbComponentId = 60;
inline constexpr std::size_t kGroupId = 64;
inline constexpr std::size_t kAttributeId = 68;
inline constexpr std::size_t kFlags = 72;
inline constexpr std::size_t kReserved2 = 76;
inline constexpr std::size_t kKeyCount = 80;
inline constexpr std::size_t kIntendedError = 84;
inline constexpr std::size_t kRow = 88;
inline constexpr std::size_t kRowAtCreation = 92;
inline constexpr std::size_t kSecondTextPresent = 96;
inline constexpr std::size_t kClassTextPresent = 100;
inline constexpr std::size_t kKeyListPresent = 104;
inline constexpr std::size_t kFileListPresent = 108;

inline constexpr std::uint32_t kIntendedErrorNone = 0xFFFFFFFFu;

// The smallest a value (id and type) and a file entry (type and size) take in a file: counts
// are bounded by what remains divided by these.
inline constexpr std::size_t kMinValueBytes = 8;
inline constexpr std::size_t kMinFileEntryBytes = 8;

// What a date without its block is written as: the empty DMI date and three zero bytes.
inline constexpr char kEmptyDate[kDateSize + 1] = "00000000000000.000000+000\0\0\0";

// Whether a value of the type may stand in a key list.
constexpr bool isKeyType(std::uint32_t type)
{
    return type == 1 || type == 2 || type == 3 || type == 5 || type == 6 || type == 7 || type == 8 || type == 11;
}

}  // namespace dte_tel_file
