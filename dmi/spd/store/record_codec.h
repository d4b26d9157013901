// The stored records of the SP's database, each written field by field, little-endian:
//
//   text        u32 n, n bytes                optional text  u8 presence (0/1), then text
//   value       u32 type, u64 number, optional text bytes, u8 date presence, 28 date bytes
//   cells       u32 n, then n times: u8 presence, value (a row's values in attribute order)
//   definition  u32 id, text name, text class, optional pragma, optional description,
//               u32 n keys (u32 each), u32 n attributes, each: u32 id, text name, optional
//               pragma, optional description, u32 storage, u32 access, u32 type, u32 maxSize,
//               u8 flags (1 enumerated, 2 instrumented, 4 unknown), u32 n enumeration entries
//               (text name, u32 value), u8 presence of the initial value, value
//   group       definition, u32 n rows, each cells
//   header      text name, optional pragma, optional description, u32 n languages (text each),
//               u32 n translations, each: text language, u32 n groups, each group
//
// Readers are bounded by the bytes they are given and fail on anything short or out of range.
#pragma once

#include "dmispd/model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dmispd::records {

using Bytes = std::vector<std::uint8_t>;

Bytes header(const Component& c);
Bytes definition(const Group& g);
Bytes cells(const Row& r);

bool readHeader(const std::uint8_t* p, std::size_t n, Component& c);
bool readDefinition(const std::uint8_t* p, std::size_t n, Group& g);
bool readCells(const std::uint8_t* p, std::size_t n, Row& r);

// The database file of earlier versions ("VELTSPDB", u32 format 1 or 2, u32 next session handle,
// u32 n components, each: u32 id, then the header's fields with the groups (format 1: without
// translations) between languages and translations). False with a message when it is not one.
bool readDatabaseFile(const Bytes& file, Database& db, std::string& error);

}  // namespace dmispd::records
