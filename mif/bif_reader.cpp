// BIF readers: each image holds the whole file, and every read is checked against its size.
#include "mif/bif.h"

#include <bit>
#include <cstdio>
#include <limits>

#include "bif_bytes.h"

// Loads a BIF file whole into memory and decodes its records, strings and values on request.
// BifOpenImage fills the image and takes the byte order and field widths from the header; the read
// functions then work on that image without changing it. A caller starts with BifReadRoot and
// follows the offsets it finds there to paths, groups, attributes and values. Offset 0 stands for
// something left out and gives Absent in the readers that take an offset. Each reader checks its
// range before it touches the bytes, and reports trouble through a BifStatus.
class BifImage {
public:
    std::vector<std::uint8_t> bytes;
    bool swap = false;
    std::uint8_t integerWidth = 4;
    std::uint8_t stringLengthWidth = 4;

    // Subtracting after the first test avoids the wrap that offset + size could have. In a
    // 100-byte file, offset 96 with size 4 fits, while offset 101 fails before the subtraction
    // could go below zero.
    bool has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }
    // Makes no range check of its own: the caller must have passed has() for these four bytes.
    std::uint32_t u32(std::uint64_t offset) const { return bifGetU32(bytes.data() + offset); }
    // Reads a scalar of 1, 2 or 4 bytes with the header's byte order.
    BifStatus scalar(std::uint64_t offset, std::uint8_t width, std::uint32_t& value) const;
};

namespace {

constexpr std::uint8_t kHostByteOrder = std::endian::native == std::endian::little ? 0 : 1;
// Offsets in the file are 32 bits wide, so bytes beyond this size could not be addressed.
constexpr std::uint64_t kLargestBif = std::numeric_limits<std::uint32_t>::max();

// An array of count records at offset must lie inside the file; none when count is 0.
bool arrayFits(const BifImage& image, BifOffset offset, std::uint32_t count, std::uint32_t size) {
    if (count == 0) return true;
    // Position 0 holds the header, so a non-zero count with offset 0 is a contradiction, not an
    // empty array.
    if (offset == 0) return false;
    // The product is taken in 64 bits because a damaged count times the record size can exceed 32
    // bits and wrap to a small number that seems to fit.
    return image.has(offset, std::uint64_t{count} * size);
}

// The size found by seeking serves only to reserve memory; the loop reads until the data ends, so
// a failed seek or a wrong size does no harm.
bool readWholeFile(std::string_view path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(std::string(path).c_str(), "rb");
    if (file == nullptr) return false;
    bool ok = true;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && static_cast<std::uint64_t>(size) <= kLargestBif)
            bytes.reserve(static_cast<std::size_t>(size));
        std::rewind(file);
    }
    std::uint8_t chunk[65536];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        // Tested before the insert, so the buffer stays within the limit even if the file is
        // larger or grows while it is read.
        if (bytes.size() + got > kLargestBif) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes needs a second read, which returns 0 and ends the loop.
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

// Deleting needs the complete class, which is defined in this source file.
void BifImageCloser::operator()(BifImage* image) const noexcept { delete image; }

const char* BifStatusText(BifStatus status) {
    switch (status) {
        case BifStatus::Ok: return "ok";
        case BifStatus::Absent: return "not present";
        case BifStatus::OpenFailed: return "the file cannot be read";
        case BifStatus::NotBif: return "not a BIF file";
        case BifStatus::OutOfRange: return "read past the end of the file";
        case BifStatus::Corrupt: return "a count or offset does not fit in the file";
        case BifStatus::BadWidth: return "unsupported field width";
    }
    // Reached only by a value outside the cases above, such as a number cast to BifStatus.
    return "unknown status";
}

// Returns an empty handle on failure, with the reason in status; a caller that does not want the
// reason may pass null.
BifImageHandle BifOpenImage(std::string_view path, BifStatus* status) {
    BifStatus dummy;
    BifStatus& result = status != nullptr ? *status : dummy;
    BifImageHandle image(new BifImage);
    if (!readWholeFile(path, image->bytes)) {
        result = BifStatus::OpenFailed;
        return nullptr;
    }
    const auto& b = image->bytes;
    // The size test must come first, as the header bytes up to index 7 are read below. Only the
    // 'v' and the '.' are compared, so any version digits pass.
    if (b.size() < 8 || b[0] != 'v' || b[2] != '.') {
        result = BifStatus::NotBif;
        return nullptr;
    }
    image->swap = b[4] != kHostByteOrder;
    // The widths are stored unchecked; one that is not 1, 2 or 4 shows up as BadWidth when a
    // scalar is read with it.
    image->integerWidth = b[6];
    image->stringLengthWidth = b[7];
    result = BifStatus::Ok;
    return image;
}

void BifCloseImage(BifImageHandle& image) { image.reset(); }

std::uint64_t BifImageSize(const BifImage& image) { return image.bytes.size(); }

BifStatus BifImage::scalar(std::uint64_t offset, std::uint8_t width, std::uint32_t& value) const {
    if (width != 1 && width != 2 && width != 4) return BifStatus::BadWidth;
    if (!has(offset, width)) return BifStatus::OutOfRange;
    const std::uint8_t* p = bytes.data() + offset;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        // For the bytes 12 34 (hex) and width 2, the shifts are 0 and 8 without swap, giving
        // 0x3412, and 8 and 0 with swap, giving 0x1234.
        unsigned shift = swap ? 8 * (width - 1 - i) : 8 * i;
        v |= std::uint32_t{p[i]} << shift;
    }
    value = v;
    return BifStatus::Ok;
}

// Fills a local record and copies it out only after both tables are known to fit, so root is
// unchanged on failure. The path, group and attribute readers do the same.
BifStatus BifReadRoot(const BifImage& image, BifRoot& root) {
    if (!image.has(0, kBifRootSize)) return BifStatus::OutOfRange;
    const std::uint8_t* p = image.bytes.data();
    BifRoot r;
    for (int i = 0; i < 4; ++i) r.header.version[i] = static_cast<char>(p[i]);
    r.header.byteOrder = p[4];
    r.header.offsetWidth = p[5];
    r.header.integerWidth = p[6];
    r.header.stringLengthWidth = p[7];
    r.reserved8 = image.u32(8);
    r.name = image.u32(12);
    r.description = image.u32(16);
    r.pragma = image.u32(20);
    r.pathCount = image.u32(24);
    r.pathTable = image.u32(28);
    r.groupCount = image.u32(32);
    r.groupTable = image.u32(36);
    r.reserved40 = image.u32(40);
    r.reserved44 = image.u32(44);
    // Only the extent of each table is checked here. Offsets such as name are checked when they
    // are passed to their own reader.
    if (!arrayFits(image, r.pathTable, r.pathCount, kBifPathSize) ||
        !arrayFits(image, r.groupTable, r.groupCount, kBifGroupSize))
        return BifStatus::Corrupt;
    root = r;
    return BifStatus::Ok;
}

BifStatus BifReadPath(const BifImage& image, std::uint64_t offset, BifPath& path) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifPathSize)) return BifStatus::OutOfRange;
    // The initializers follow the order in the file: name, environment count, environment table,
    // as the writer puts them.
    BifPath r{image.u32(offset), image.u32(offset + 4), image.u32(offset + 8)};
    if (!arrayFits(image, r.environments, r.environmentCount, kBifPathEnvironmentSize))
        return BifStatus::Corrupt;
    path = r;
    return BifStatus::Ok;
}

BifStatus BifReadPathEnvironment(const BifImage& image, std::uint64_t offset,
                                 BifPathEnvironment& environment) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifPathEnvironmentSize)) return BifStatus::OutOfRange;
    environment = {image.u32(offset), image.u32(offset + 4)};
    return BifStatus::Ok;
}

BifStatus BifReadGroup(const BifImage& image, std::uint64_t offset, BifGroup& group) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifGroupSize)) return BifStatus::OutOfRange;
    BifGroup r;
    std::uint32_t* fields[] = {&r.id,        &r.name,           &r.className,
                               &r.description, &r.pragma,       &r.keyCount,
                               &r.keyList,   &r.attributeCount, &r.attributeTable,
                               &r.cellCount, &r.cellList};
    // The order of the pointers above is the file layout: entry i is read from offset + 4 * i, so
    // keyCount (entry 5) comes from +20 and cellList (entry 10) from +40. Moving an entry changes
    // what is read.
    for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = image.u32(offset + 4 * i);
    if (!arrayFits(image, r.keyList, r.keyCount, kBifKeyIdSize) ||
        !arrayFits(image, r.attributeTable, r.attributeCount, kBifAttributeSize) ||
        !arrayFits(image, r.cellList, r.cellCount, kBifTableCellSize))
        return BifStatus::Corrupt;
    group = r;
    return BifStatus::Ok;
}

BifStatus BifReadKeyId(const BifImage& image, std::uint64_t offset, std::uint32_t& keyId) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifKeyIdSize)) return BifStatus::OutOfRange;
    keyId = image.u32(offset);
    return BifStatus::Ok;
}

BifStatus BifReadTableCell(const BifImage& image, std::uint64_t offset, BifTableCell& cell) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifTableCellSize)) return BifStatus::OutOfRange;
    cell = {image.u32(offset), image.u32(offset + 4), image.u32(offset + 8)};
    return BifStatus::Ok;
}

BifStatus BifReadAttribute(const BifImage& image, std::uint64_t offset, BifAttribute& attribute) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifAttributeSize)) return BifStatus::OutOfRange;
    BifAttribute r;
    std::uint32_t* fields[] = {&r.name,      &r.description, &r.pragma,  &r.access,
                               &r.storage,   &r.dataType,    &r.enumCount, &r.enumTable,
                               &r.maxSize,   &r.id,          &r.instrumented, &r.value};
    for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = image.u32(offset + 4 * i);
    // The value offset is not checked here, because the space it needs depends on the data type;
    // BifReadValue does that.
    if (!arrayFits(image, r.enumTable, r.enumCount, kBifEnumEntrySize)) return BifStatus::Corrupt;
    attribute = r;
    return BifStatus::Ok;
}

BifStatus BifReadEnumEntry(const BifImage& image, std::uint64_t offset, BifEnumEntry& entry) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifEnumEntrySize)) return BifStatus::OutOfRange;
    entry = {image.u32(offset), image.u32(offset + 4)};
    return BifStatus::Ok;
}

BifStatus BifReadDate(const BifImage& image, std::uint64_t offset, BifDate& date) {
    if (offset == 0) return BifStatus::Absent;
    if (!image.has(offset, kBifDateSize)) return BifStatus::OutOfRange;
    const std::uint8_t* p = image.bytes.data() + offset;
    // The bytes are copied as stored, with no byte order applied; date.bytes must have room for
    // kBifDateSize of them.
    std::copy(p, p + kBifDateSize, date.bytes.begin());
    return BifStatus::Ok;
}

// With a 4-byte length field, a string at offset 100 of length 5 has its characters at 104 to 108.
// Length 0 gives an empty text and Ok, unlike offset 0, which gives Absent.
BifStatus BifReadString(const BifImage& image, std::uint64_t offset, BifString& text) {
    if (offset == 0) return BifStatus::Absent;
    std::uint32_t length = 0;
    BifStatus status = image.scalar(offset, image.stringLengthWidth, length);
    if (status != BifStatus::Ok) return status;
    std::uint64_t start = offset + image.stringLengthWidth;
    if (!image.has(start, length)) return BifStatus::OutOfRange;
    const auto* p = reinterpret_cast<const char*>(image.bytes.data() + start);
    text.assign(p, length);
    return BifStatus::Ok;
}

BifStatus BifReadInteger(const BifImage& image, std::uint64_t offset, std::uint32_t& value) {
    if (offset == 0) return BifStatus::Absent;
    return image.scalar(offset, image.integerWidth, value);
}

BifStatus BifReadInteger64(const BifImage& image, std::uint64_t offset, std::uint64_t& value) {
    if (offset == 0) return BifStatus::Absent;
    // The size is fixed at 8 bytes; the header's integer width plays no part.
    if (!image.has(offset, 8)) return BifStatus::OutOfRange;
    const std::uint8_t* p = image.bytes.data() + offset;
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned shift = image.swap ? 8 * (7 - i) : 8 * i;
        v |= std::uint64_t{p[i]} << shift;
    }
    value = v;
    return BifStatus::Ok;
}

BifStatus BifReadValue(const BifImage& image, std::uint64_t offset, std::uint32_t dataType,
                       bool instrumented, BifValue& value) {
    // Clearing first means that a failed read leaves no value from an earlier call, and form is
    // set only after success.
    value = BifValue{};
    if (offset == 0) return BifStatus::Absent;
    BifStatus status;
    // The instrumented flag outranks the type: an instrumented Counter64 is read as a string, not
    // as 8 bytes.
    if (instrumented || dataType == kMifTypeOctetString || dataType == kMifTypeDisplayString) {
        status = BifReadString(image, offset, value.text);
        if (status == BifStatus::Ok) value.form = BifValue::Form::Text;
    } else if (dataType == kMifTypeDate) {
        status = BifReadDate(image, offset, value.date);
        if (status == BifStatus::Ok) value.form = BifValue::Form::Date;
    } else if (dataType == kMifTypeCounter64 || dataType == kMifTypeInteger64) {
        status = BifReadInteger64(image, offset, value.integer64);
        if (status == BifStatus::Ok) value.form = BifValue::Form::Integer64;
    } else {
        status = BifReadInteger(image, offset, value.integer);
        if (status == BifStatus::Ok) value.form = BifValue::Form::Integer;
    }
    return status;
}

// The list has no row marks, so rows are found from the attribute ids, which must rise within a
// row. Ids 1 2 3 1 3 give the rows 1 2 3 and 1 3. A following row that starts with a higher id
// than the last one would be joined to it.
BifStatus BifReadTableRows(const BifImage& image, const BifGroup& group,
                           std::vector<std::vector<BifTableCell>>& rows) {
    rows.clear();
    // Checked again because the group comes from the caller; it also bounds the loop by the file's
    // size.
    if (!arrayFits(image, group.cellList, group.cellCount, kBifTableCellSize))
        return BifStatus::Corrupt;
    for (std::uint32_t i = 0; i < group.cellCount; ++i) {
        BifTableCell cell;
        BifStatus status =
            BifReadTableCell(image, BifElementOffset(group.cellList, i, kBifTableCellSize), cell);
        if (status != BifStatus::Ok) return status;
        // An equal id starts a new row too, which is what splits a table with a single column.
        // Each new row gets its first cell at once, so the inner back() has a cell to look at.
        if (rows.empty() || rows.back().back().attributeId >= cell.attributeId) rows.emplace_back();
        rows.back().push_back(cell);
    }
    return BifStatus::Ok;
}
