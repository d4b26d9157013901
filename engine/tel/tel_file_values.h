// Attribute values in the TEL file: a record's values part and the values of a key list.
#pragma once

#include "dmi/dmitypes.h"
#include "tel/tel_file_stream.h"

// Writes u32 count and each value (id, type, value by type). A string or date that a value does
// not carry is written empty. With keysOnly, a value of a type that a key list cannot hold
// fails the writer.
void DteWriteTelValues(DteTelFileWriter& out, const DmiAttributeValues& values, bool keysOnly);

// A new DmiString of the next `size` bytes (with a zero after them that the size does not
// count); null when fewer remain or no memory can be had (the reader then has failed).
DmiString* DteReadTelBytes(DteTelFileReader& in, std::uint32_t size);

// Reads what DteWriteTelValues wrote: a new list (strings keep the size stored, with a zero
// after them that the size does not count), or null when the file cannot hold it or, with
// keysOnly, a value has a type that a key list cannot hold (the reader then has failed).
DmiAttributeValues* DteReadTelValues(DteTelFileReader& in, bool keysOnly);
