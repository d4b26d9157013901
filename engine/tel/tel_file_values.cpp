// Attribute values in the TEL file, written and read field by field.
#include "tel/tel_file_values.h"

#include <cstdlib>
#include <cstring>

#include "dmi/dmistruct.h"
#include "tel/tel_file_format.h"

using namespace dte_tel_file;

namespace {

void writeString(DteTelFileWriter& out, const DmiString* s)
{
    // Both cases become length 0, so they read back as an allocated empty string, not as null.
    if (s == nullptr || s->body == nullptr) {
        out.u32(0);
        return;
    }
    out.u32(s->size);
    out.bytes(s->body, s->size);
}

void writeValue(DteTelFileWriter& out, const DmiAttributeData& entry)
{
    const DmiDataUnion& data = entry.data;
    switch (data.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER:
        // Id, type and value are reserved together, so one check covers all 12 bytes; after a
        // failure reserve gives null and the entry is skipped.
        if (std::uint8_t* p = out.reserve(12)) {
            putU32(p, entry.id);
            putU32(p + 4, data.type);
            putU32(p + 8, data.value.counter);
        }
        return;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64:
        if (std::uint8_t* p = out.reserve(16)) {
            putU32(p, entry.id);
            putU32(p + 4, data.type);
            // The low half goes first: 0x0000000100000002 is written as 2, then 1, the order
            // readValue puts together again.
            putU32(p + 8, static_cast<std::uint32_t>(data.value.counter64));
            putU32(p + 12, static_cast<std::uint32_t>(data.value.counter64 >> 32));
        }
        return;
    default:
        break;
    }
    if (std::uint8_t* p = out.reserve(8)) {
        putU32(p, entry.id);
        putU32(p + 4, data.type);
    }
    // Any type not handled here or above leaves only its id and type in the file, and readValue
    // likewise reads nothing more for it.
    if (data.type == DMI_DATATYPE_OCTETSTRING || data.type == DMI_DATATYPE_DISPLAYSTRING) {
        writeString(out, data.value.str);
    } else if (data.type == DMI_DATATYPE_DATE) {
        // A date has no length in front, so a missing one must still fill kDateSize bytes or the
        // reader would take the next entry's bytes for it.
        out.bytes(data.value.date != nullptr ? data.value.date->bytes : kEmptyDate, kDateSize);
    }
}

DmiString* readString(DteTelFileReader& in)
{
    std::uint32_t size = 0;
    return in.count(size, 1) ? DteReadTelBytes(in, size) : nullptr;
}

bool readValue(DteTelFileReader& in, DmiAttributeData& entry, bool keysOnly)
{
    const std::uint8_t* head = in.view(8);
    if (head == nullptr) {
        return false;
    }
    // Both numbers are copied out at once, since the next read from the stream may overwrite head.
    entry.id = getU32(head);
    entry.data.type = getU32(head + 4);
    // Refused before the value is read, so nothing has been allocated for the entry yet.
    if (keysOnly && !isKeyType(entry.data.type)) {
        in.fail();
        return false;
    }
    switch (entry.data.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER:
        return in.u32(entry.data.value.counter);
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: {
        const std::uint8_t* p = in.view(8);
        if (p == nullptr) {
            return false;
        }
        // The upper half is widened before the shift; shifting a 32-bit number by 32 would be
        // undefined.
        entry.data.value.counter64 = getU32(p) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
        return true;
    }
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING:
        entry.data.value.str = readString(in);
        return entry.data.value.str != nullptr;
    case DMI_DATATYPE_DATE: {
        auto* date = static_cast<DmiDate*>(std::malloc(sizeof(DmiDate)));
        // Either failure ends here: free accepts null, and fail() also marks the stream when only
        // the allocation failed.
        if (date == nullptr || !in.bytes(date->bytes, kDateSize)) {
            std::free(date);
            in.fail();
            return false;
        }
        entry.data.value.date = date;
        return true;
    }
    default:
        return true;  // a type that carries no value in the file
    }
}

}  // namespace

DmiString* DteReadTelBytes(DteTelFileReader& in, std::uint32_t size)
{
    // Checked before allocating, so a size read from a damaged file can't ask for more memory than
    // the file has bytes left.
    if (size > in.remaining()) {
        in.fail();
        return nullptr;
    }
    auto* s = static_cast<DmiString*>(std::malloc(sizeof(DmiString)));
    // The sum is made in size_t, so that where it has 64 bits a size of 0xFFFFFFFF doesn't wrap to
    // 0.
    char* body = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (s == nullptr || body == nullptr || !in.bytes(body, size)) {
        std::free(s);
        std::free(body);
        in.fail();
        return nullptr;
    }
    // The added zero lies outside size: for 5 bytes, 6 are allocated and size stays 5.
    body[size] = '\0';
    s->size = size;
    s->body = body;
    return s;
}

void DteWriteTelValues(DteTelFileWriter& out, const DmiAttributeValues& values, bool keysOnly)
{
    // Without a list the count is taken as 0 whatever the structure says, so the number written
    // matches the entries that follow.
    const std::uint32_t count = values.list != nullptr ? values.count : 0;
    out.u32(count);
    for (std::uint32_t i = 0; i < count && !out.failed(); ++i) {
        // The count is already out by now, so a wrong type fails the whole stream; leaving out
        // just the entry would make the count false.
        if (keysOnly && !isKeyType(values.list[i].data.type)) {
            out.fail();
            return;
        }
        writeValue(out, values.list[i]);
    }
}

DmiAttributeValues* DteReadTelValues(DteTelFileReader& in, bool keysOnly)
{
    std::uint32_t count = 0;
    if (!in.count(count, kMinValueBytes)) {
        return nullptr;
    }
    DmiAttributeValues* values = DteAllocAttributeValues(count);
    // The stream is marked failed here too, so a null result goes with a failed reader whether the
    // file or the memory fell short.
    if (values == nullptr) {
        in.fail();
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!readValue(in, values->list[i], keysOnly)) {
            // Entries not yet read hold type 0 and nothing to free; a failed entry owns nothing.
            values->list[i].data.type = 0;
            DteFreeAttributeValues(values, 1);
            return nullptr;
        }
    }
    return values;
}
