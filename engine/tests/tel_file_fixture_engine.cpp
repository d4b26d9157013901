// The TEL file tests' support: temporary folders, files, and the golden TEL with its bytes.
#include "tel_file_fixture_engine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"

namespace enginetest {

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

Bytes hexBytes(const std::string& text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            continue;
        }
        const int v = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

namespace {

void setValue(DmiAttributeData& entry, DmiId id, std::uint32_t type)
{
    entry.id = id;
    entry.data.type = type;
}

DmiString* bytesString(const char* bytes, std::uint32_t size)
{
    auto* s = static_cast<DmiString*>(std::malloc(sizeof(DmiString)));
    s->size = size;
    s->body = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(s->body, bytes, size);
    s->body[size] = '\0';
    return s;
}

}  // namespace

DteTelCommand* makeRecord(DteCommandCode command, std::uint32_t connectionNumber, DmiId componentId, const char* name)
{
    DteTelCommand* r = DteInitTelCommands(nullptr, 1);
    r->repeat = 1;
    r->command = command;
    r->connectionNumber = connectionNumber;
    r->componentId = componentId;
    r->componentName = name != nullptr ? strdup(name) : nullptr;
    return r;
}

void appendStep(DteHandle tel, DteTelCommand* records)
{
    DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(records));
}

DteHandle makeGoldenTel()
{
    const DteHandle tel = DteCreateTel();
    DteTelCommand* step = DteInitTelCommands(nullptr, 2);
    DteTelCommand& a = step[0];
    a.count = 2;
    a.repeat = 3;
    a.connectionNumber = 1;
    a.connectionId = 77;  // means nothing in a file
    a.componentPath = strdup("p.mif");
    a.componentName = strdup("Comp");
    a.groupCount = 4;
    a.requestMode = 1;
    a.setMode = 2;
    a.values = DteAllocAttributeValues(9);
    DmiAttributeData* v = a.values->list;
    setValue(v[0], 1, DMI_DATATYPE_COUNTER);
    v[0].data.value.counter = 0x01020304;
    setValue(v[1], 2, DMI_DATATYPE_COUNTER64);
    v[1].data.value.counter64 = 0x1122334455667788ull;
    setValue(v[2], 3, DMI_DATATYPE_GAUGE);
    v[2].data.value.gauge = 7;
    setValue(v[3], 4, DMI_DATATYPE_INTEGER);
    v[3].data.value.integer = -2;
    setValue(v[4], 5, DMI_DATATYPE_INTEGER64);
    v[4].data.value.integer64 = -3;
    setValue(v[5], 6, DMI_DATATYPE_OCTETSTRING);
    v[5].data.value.octetstring = bytesString("\x00\xff", 2);
    setValue(v[6], 7, DMI_DATATYPE_DISPLAYSTRING);
    DteSetDmiStringText(&v[6].data.value.str, "Hi");
    setValue(v[7], 8, DMI_DATATYPE_DATE);
    v[7].data.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    std::memcpy(v[7].data.value.date->bytes, "19991231235959.000000+060", 25);
    setValue(v[8], 9, 4);  // a type that carries no value
    a.maxCount = 9;
    a.getPragma = 1;
    a.command = 0x3005;
    a.componentId = 5;
    a.dbComponentId = 6;
    a.groupId = 7;
    a.attributeId = 8;
    a.flags = 0x30;
    a.reserved2 = 0xFFFFFFFF;
    a.keyCount = 1;
    a.userIntendedError = 0x60000916;
    a.row = 2;
    a.rowAtCreation = 3;
    a.secondText = strdup("two");
    a.classOrLanguage = strdup("en");
    a.keyList = new DteKeyValueList(5, 7, 0);
    a.keyList->SetCount(1);
    setValue(a.keyList->values->list[0], 1, DMI_DATATYPE_COUNTER);
    a.keyList->values->list[0].data.value.counter = 0x11223344;
    a.files = DteAllocFileDataList(2);
    a.files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&a.files->list[0].fileData, "a.mif");
    a.files->list[1].fileType = DMI_MIF_FILE_DATA;  // no data

    DteTelCommand& b = step[1];
    b.count = 0;
    b.connectionNumber = 1;
    b.componentName = strdup("Comp");
    b.command = 0x3005;
    b.componentId = 5;
    appendStep(tel, step);

    DteTelCommand* version = makeRecord(0x1003, 1, 0, nullptr);
    appendStep(tel, version);
    return tel;
}

// Worked out from the layout: every record field by its offset, every part in its order.
Bytes goldenBytes()
{
    return hexBytes(
        // Step 1, record 1 (112 bytes)
        "14 00 00 00"  //   0 tag 20
        "02 00 03 00"  //   4 count 2, repeat 3
        "01 00 00 00"  //   8 connection number 1
        "00 00 00 00"  //  12 connection (never stored)
        "01 00 00 00"  //  16 path present
        "01 00 00 00"  //  20 name present
        "04 00 00 00"  //  24 group count 4
        "00 00 00 00"  //  28 reserved
        "01 00 00 00"  //  32 request mode First
        "02 00 00 00"  //  36 set mode Release
        "01 00 00 00"  //  40 values present
        "09 00 00 00"  //  44 max count 9
        "01 00 00 00"  //  48 get pragma 1, get description 0, reserved 0
        "05 30 00 00"  //  52 command 0x3005
        "05 00 00 00"  //  56 component id 5
        "06 00 00 00"  //  60 internal component id 6
        "07 00 00 00"  //  64 group 7
        "08 00 00 00"  //  68 attribute 8
        "30 00 00 00"  //  72 flags 0x30
        "ff ff ff ff"  //  76 reserved (wizard)
        "01 00 00 00"  //  80 key count 1
        "16 09 00 60"  //  84 intended error 0x60000916
        "02 00 00 00"  //  88 row 2
        "03 00 00 00"  //  92 row at creation 3
        "01 00 00 00"  //  96 second text present
        "01 00 00 00"  // 100 class text present
        "01 00 00 00"  // 104 key list present
        "01 00 00 00"  // 108 file list present
        // path
        "05 00 00 00 70 2e 6d 69 66"  // 112 "p.mif"
        // name
        "04 00 00 00 43 6f 6d 70"  // 121 "Comp"
        // values
        "09 00 00 00"                                   // 129 count 9
        "01 00 00 00 01 00 00 00 04 03 02 01"           // 133 Counter 0x01020304
        "02 00 00 00 02 00 00 00 88 77 66 55 44 33 22 11"  // 145 Counter64, low word first
        "03 00 00 00 03 00 00 00 07 00 00 00"           // 161 Gauge 7
        "04 00 00 00 05 00 00 00 fe ff ff ff"           // 173 Integer -2
        "05 00 00 00 06 00 00 00 fd ff ff ff ff ff ff ff"  // 185 Integer64 -3
        "06 00 00 00 07 00 00 00 02 00 00 00 00 ff"     // 201 OctetString of 2 bytes
        "07 00 00 00 08 00 00 00 03 00 00 00 48 69 00"  // 215 DisplayString "Hi" and its zero
        "08 00 00 00 0b 00 00 00"                       // 230 Date:
        "31 39 39 39 31 32 33 31 32 33 35 39 35 39 2e 30 30 30 30 30 30 2b 30 36 30 00 00 00"
        "09 00 00 00 04 00 00 00"                       // 266 type 4: no value
        // second text
        "03 00 00 00 74 77 6f"  // 274 "two"
        // class or language
        "02 00 00 00 65 6e"  // 281 "en"
        // key list
        "07 00 00 00 01 00 00 00"             // 287 group 7, values present
        "01 00 00 00"                         // 295 count 1
        "01 00 00 00 01 00 00 00 44 33 22 11"  // 299 Counter 0x11223344
        // file list
        "02 00 00 00"                                  // 311 count 2
        "02 00 00 00 06 00 00 00 61 2e 6d 69 66 00"    // 315 MIF file name "a.mif" and its zero
        "03 00 00 00 00 00 00 00"                      // 329 MIF contents, no data
        // Step 1, record 2 (112 bytes)
        "14 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"  // 337 tag, count 0, repeat 0, connection 1
        "00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"  // 353 name present only
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 369
        "00 00 00 00 05 30 00 00 05 00 00 00 00 00 00 00"  // 385 command 0x3005, component 5
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 401
        "00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00"  // 417 rows 1 and 1
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 433
        "04 00 00 00 43 6f 6d 70"                          // 449 name "Comp"
        // Step 2, record 1 (112 bytes): DmiGetVersion without parts
        "14 00 00 00 01 00 01 00 01 00 00 00 00 00 00 00"  // 457 tag, count 1, repeat 1, connection 1
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 473
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 489
        "00 00 00 00 03 10 00 00 00 00 00 00 00 00 00 00"  // 505 command 0x1003
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 521
        "00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00"  // 537 rows 1 and 1
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 553
    );
}

GoldenOffsets goldenOffsets() { return GoldenOffsets{112, 129, 223, 303, 311, 337, 457}; }

}  // namespace enginetest
