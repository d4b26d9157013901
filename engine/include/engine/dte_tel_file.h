// The TEL file: a session's test execution list saved beside the session file (extension .TEL)
// and loaded again when the session opens. The layout is in engine/tel/tel_file_format.h.
//
// Saving writes a new file beside the target and renames it over the target only when every byte
// is written, so a failed save leaves the previous file (or none) as it was. Loading reads the
// whole file before it hands out a TEL: a short, corrupt or hostile file gives 0 and nothing.
// Both run on the calling thread (the windows' thread) and are not re-entrant for one path.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

namespace dte_status {
inline constexpr DteStatus kTelOpenFailed = 0x60000B01;   // "Error opening target file"
inline constexpr DteStatus kTelNoPath = 0x60000B02;       // "File specification pointer is NULL"
inline constexpr DteStatus kTelWriteFailed = 0x60000B03;  // "File error writing TEL"
inline constexpr DteStatus kTelNoCommands = 0x60000B04;   // "Invalid List Cell"
inline constexpr DteStatus kTelReadFailed = 0x60000B05;   // "Error reading TEL"
inline constexpr DteStatus kTelComponentNotFound = 0x60000524;
}  // namespace dte_status

// Writes every step of the TEL with its records and their parts. 0 on success; 0x60000B02 no
// path; 0x60000608 not a TEL; 0x6000060B no step; 0x60000B04 the first step has no commands;
// 0x60000B01 the file cannot be made; 0x60000B03 a write failed or a key value has a type that a
// key list cannot hold. On failure no new file is left behind.
DteStatus DteSaveTelFile(DteHandle tel, const char* path);

// Reads a TEL file and binds its commands again: each record's connection by its connection
// number, and each record that names a component to the component of that connection's
// internal database with the record's name that the Service Provider lists under the same id,
// name and group count. Returns the new TEL, or 0:
// - status 0 when the file cannot be opened, is empty or does not begin with the number 20;
// - status 0x60000B05 when it ends inside a record or part, or holds a count, size or type that
//   no TEL file can hold.
// With a TEL, status is 0, or 0x60000524 when some records found no component; `unbound`
// counts those records (their component id is then 0). Either out pointer may be null.
DteHandle DteLoadTelFile(const char* path, DteStatus* status, std::uint16_t* unbound);

// The reader that DteLoadTelFile uses, without the binding: the new TEL or 0 (status as above).
DteHandle DteReadTelFile(const char* path, DteStatus* status = nullptr);
