/*
 * Turns DMI structures into length-prefixed binary frames and back. The writing half appends to
 * one growing buffer that starts with a 12-byte header, whose length is filled in by finish() once
 * the payload is complete. The reading half moves one cursor over the bytes and keeps one failure
 * flag that nothing here clears, so composite readers can run through their fields and test it
 * once at the end. Structures it returns are heap memory for the caller to free, and a failed read
 * releases its partial result. Writer and reader must handle the same fields in the same order,
 * because the payload carries no field names.
 */
#include "dmi/wire.h"

#include "alloc.h"

#include <cstdlib>
#include <cstring>

namespace dmi::wire {

namespace {

// Tag byte in front of an optional value. The first two serve pointers, lists, strings and dates
// alike; the third is for strings alone and carries a size whose body pointer is null.
constexpr std::uint8_t kNull = 0;
constexpr std::uint8_t kPresent = 1;
constexpr std::uint8_t kNoBody = 2;

// Tells which union types hold a DmiString pointer, so that the failure path of
// Reader::unionValue() knows when there may be something to release.
bool isStringType(std::uint32_t type) {
    return type == DMI_DATATYPE_OCTETSTRING || type == DMI_DATATYPE_DISPLAYSTRING;
}

// A list: its presence byte, then (when present) its count and each entry.
template <typename List, typename WriteItem>
void writeList(Writer& w, const List* l, WriteItem&& writeItem) {
    w.u8(l != nullptr ? kPresent : kNull);
    if (l == nullptr) return;
    // A list whose array pointer is null goes out as present with zero entries, whatever its count
    // says, so the loop cannot touch the null array.
    const std::uint32_t n = l->list != nullptr ? l->count : 0;
    w.u32(n);
    for (std::uint32_t i = 0; i < n; ++i) writeItem(l->list[i]);
}

}  // namespace

// Least significant byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02
// 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads 12 bytes from b without knowing how many there are, so the caller must already hold that
// many. The fields of h are filled in even when the result is false.
bool decodeHeader(const std::uint8_t* b, FrameHeader& h) {
    auto rd = [b](int at) {
        // Each byte is widened to unsigned before the shift; otherwise it would be promoted to
        // signed int, and a byte of 0x80 or more shifted by 24 would run into the sign bit.
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    h.length = rd(0);
    h.kind = static_cast<FrameKind>(rd(4));
    h.requestId = rd(8);
    // The length counts what follows its own four bytes, so the kind and request id alone make 8,
    // the smallest valid value.
    return h.length >= 8 && h.length <= kMaxFrameBody;
}

// ---------------------------------------------------------------- Writer

Writer::Writer(FrameKind kind, std::uint32_t requestId) {
    buf_.reserve(64);
    // Holds the place of the length, which is unknown until the payload has been written; finish()
    // overwrites it.
    putU32(buf_, 0);
    putU32(buf_, static_cast<std::uint32_t>(kind));
    putU32(buf_, requestId);
}

void Writer::u8(std::uint8_t v) { buf_.push_back(v); }
void Writer::u32(std::uint32_t v) { putU32(buf_, v); }
void Writer::u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Writer::raw(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    buf_.insert(buf_.end(), p, p + n);
}

// Keeps three cases apart so that the reader can rebuild the same shape: no string, a size without
// a body, and a string with its bytes. The body is copied by size and not up to a NUL, so embedded
// zero bytes survive.
void Writer::string(const DmiString* s) {
    if (s == nullptr) {
        u8(kNull);
    } else if (s->body == nullptr) {
        u8(kNoBody);
        u32(s->size);
    } else {
        u8(kPresent);
        u32(s->size);
        raw(s->body, s->size);
    }
}

// Uses the layout of a present DmiString and counts a closing NUL in the size. "abc" becomes tag
// 1, size 4, the three letters and a zero, 9 bytes in all. Reader::text() drops that NUL again.
void Writer::text(std::string_view t) {
    u8(kPresent);
    u32(static_cast<std::uint32_t>(t.size() + 1));
    raw(t.data(), t.size());
    u8(0);
}

// The bytes go out without a size, so the array must stay as long as the 28 bytes that
// Reader::date() consumes.
void Writer::date(const DmiDate* d) {
    if (d == nullptr) {
        u8(kNull);
        return;
    }
    u8(kPresent);
    raw(d->bytes, sizeof d->bytes);
}

// The type goes first because it decides how many bytes follow.
void Writer::unionValue(const DmiDataUnion& u) {
    u32(u.type);
    switch (u.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: u32(u.value.counter); break;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: u64(u.value.counter64); break;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING: string(u.value.str); break;
    case DMI_DATATYPE_DATE: date(u.value.date); break;
    // An unlisted type still sends eight bytes, and the reader takes eight for it, so the fields
    // after it stay in step.
    default: u64(u.value.counter64); break;
    }
}

// A presence byte and then the bare value is the form Reader::readOptional() expects; the other
// writers that take an optional single structure follow it too.
void Writer::unionPtr(const DmiDataUnion* u) {
    u8(u != nullptr ? kPresent : kNull);
    if (u != nullptr) unionValue(*u);
}

void Writer::attributeValues(const DmiAttributeValues* l) {
    writeList(*this, l, [this](const DmiAttributeData& v) {
        u32(v.id);
        unionValue(v.data);
    });
}

void Writer::attributeIds(const DmiAttributeIds* l) {
    writeList(*this, l, [this](std::uint32_t v) { u32(v); });
}

// Three numbers and two lists that may be null, so the smallest encoding is 12 + 1 + 1 = 14 bytes.
// Reader::multiRowRequest() passes that figure as its minimum, so a change of fields here must
// change it there.
void Writer::rowRequest(const DmiRowRequest& r) {
    u32(r.compId);
    u32(r.groupId);
    u32(r.requestMode);
    attributeValues(r.keyList);
    attributeIds(r.ids);
}

void Writer::multiRowRequest(const DmiMultiRowRequest* l) {
    writeList(*this, l, [this](const DmiRowRequest& r) { rowRequest(r); });
}

void Writer::rowData(const DmiRowData& r) {
    u32(r.compId);
    u32(r.groupId);
    string(r.className);
    attributeValues(r.keyList);
    attributeValues(r.values);
}

void Writer::rowDataPtr(const DmiRowData* r) {
    u8(r != nullptr ? kPresent : kNull);
    if (r != nullptr) rowData(*r);
}

void Writer::multiRowData(const DmiMultiRowData* l) {
    writeList(*this, l, [this](const DmiRowData& r) { rowData(r); });
}

void Writer::fileDataList(const DmiFileDataList* l) {
    writeList(*this, l, [this](const DmiFileDataInfo& f) {
        u32(f.fileType);
        string(f.fileData);
    });
}

void Writer::fileTypeList(const DmiFileTypeList* l) {
    writeList(*this, l, [this](std::uint32_t v) { u32(v); });
}

// The entries are pointers and may be null; a null entry costs one tag byte and is read back as
// null.
void Writer::stringList(const DmiStringList* l) {
    writeList(*this, l, [this](const DmiString* text) { string(text); });
}

void Writer::componentInfo(const DmiComponentInfo& c) {
    u32(c.id);
    string(c.name);
    string(c.pragma);
    string(c.description);
    u32(c.exactMatch);
}

void Writer::componentInfoPtr(const DmiComponentInfo* c) {
    u8(c != nullptr ? kPresent : kNull);
    if (c != nullptr) componentInfo(*c);
}

void Writer::componentList(const DmiComponentList* l) {
    writeList(*this, l, [this](const DmiComponentInfo& c) { componentInfo(c); });
}

// The four strings and the key list can each shrink to one tag byte, which gives the minimum of 4
// + 5 = 9 bytes used by Reader::groupList().
void Writer::groupInfo(const DmiGroupInfo& g) {
    u32(g.id);
    string(g.name);
    string(g.pragma);
    string(g.className);
    string(g.description);
    attributeIds(g.keyList);
}

void Writer::groupInfoPtr(const DmiGroupInfo* g) {
    u8(g != nullptr ? kPresent : kNull);
    if (g != nullptr) groupInfo(*g);
}

void Writer::groupList(const DmiGroupList* l) {
    writeList(*this, l, [this](const DmiGroupInfo& g) { groupInfo(g); });
}

void Writer::attributeList(const DmiAttributeList* l) {
    writeList(*this, l, [this](const DmiAttributeInfo& a) {
        u32(a.id);
        string(a.name);
        string(a.pragma);
        string(a.description);
        u32(a.storage);
        u32(a.access);
        u32(a.type);
        u32(a.maxSize);
        // The nested list has its own presence byte and count, so an attribute without
        // enumerations ends in a single zero byte.
        writeList(*this, a.enumList, [this](const DmiEnumInfo& e) {
            string(e.name);
            u32(e.value);
        });
    });
}

void Writer::classNameList(const DmiClassNameList* l) {
    writeList(*this, l, [this](const DmiClassNameInfo& c) {
        u32(c.id);
        string(c.className);
    });
}

// No presence byte here: the structure comes by reference, and only its strings can be null.
void Writer::nodeAddress(const DmiNodeAddress& a) {
    string(a.address);
    string(a.rpc);
    string(a.transport);
}

void Writer::accessDataList(const DmiAccessDataList* l) {
    writeList(*this, l, [this](const DmiAccessData& a) {
        u32(a.groupId);
        u32(a.attributeId);
    });
}

// Overwrites four bytes that were written earlier, for a value known only later. The offset counts
// from the start of the buffer, so the payload begins at 12, and at + 4 must not exceed the
// current size because the buffer is not grown here.
void Writer::patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A frame without payload holds 12 bytes and gets length 8, the lower bound in decodeHeader(). The
// returned reference is to the Writer's own buffer and lasts no longer than the Writer; anything
// appended later needs another finish() to correct the length.
std::vector<std::uint8_t>& Writer::finish() {
    const auto length = static_cast<std::uint32_t>(buf_.size() - 4);
    for (int i = 0; i < 4; ++i) buf_[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return buf_;
}

// ---------------------------------------------------------------- Reader

std::uint8_t Reader::u8() {
    // The numeric readers share this pattern: a short buffer sets failed_, consumes nothing and
    // yields zero, and from then on reads refuse even if bytes remain. A zero therefore means
    // something only while failed_ is clear.
    if (failed_ || remaining() < 1) {
        failed_ = true;
        return 0;
    }
    return *p_++;
}

std::uint32_t Reader::u32() {
    if (failed_ || remaining() < 4) {
        failed_ = true;
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return v;
}

std::uint64_t Reader::u64() {
    if (failed_ || remaining() < 8) {
        failed_ = true;
        return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    return v;
}

// The destination needs room for n bytes and is left untouched on failure.
bool Reader::raw(void* out, std::size_t n) {
    if (failed_ || remaining() < n) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, p_, n);
    p_ += n;
    return true;
}

bool Reader::present() {
    const std::uint8_t tag = u8();
    // A tag of 2 is valid only for strings, so here it counts as damage. A false result means
    // absent or failed, and callers tell the two apart by failed_.
    if (tag > kPresent) failed_ = true;
    return !failed_ && tag == kPresent;
}

bool Reader::listHeader(std::uint32_t& count, std::size_t minBytes) {
    count = u32();
    if (failed_) return false;
    // Refuses a count that the remaining bytes cannot hold before memory is allocated for it. With
    // 100 bytes left and entries of at least 14, the quotient is 7, so a count of 8 fails.
    // Dividing avoids the overflow that count times minBytes could cause. A minBytes above the
    // true smallest entry would turn away valid lists.
    if (minBytes > 0 && count > remaining() / minBytes) {
        failed_ = true;
        return false;
    }
    return true;
}

DmiString* Reader::string() {
    const std::uint8_t tag = u8();
    if (failed_ || tag == kNull) return nullptr;
    const std::uint32_t size = u32();
    if (failed_) return nullptr;
    if (tag == kNoBody) {
        auto* s = mem::allocArray<DmiString>(1);
        if (s == nullptr) {
            failed_ = true;
            return nullptr;
        }
        // The body is not assigned, so this relies on allocArray() returning zeroed memory. The
        // size describes no bytes in the stream and is therefore not compared with remaining().
        s->size = size;
        return s;
    }
    // Checked before p_ is handed on, so that makeString() is not given a size reaching past the
    // end of the data.
    if (tag != kPresent || size > remaining()) {
        failed_ = true;
        return nullptr;
    }
    DmiString* s = mem::makeString(reinterpret_cast<const char*>(p_), size);
    if (s == nullptr) {
        failed_ = true;
        return nullptr;
    }
    p_ += size;
    return s;
}

// Moves the content into a std::string and frees the DmiString, so the caller has nothing to
// release. Absent, bodyless and failed strings all come back as empty text.
std::string Reader::text() {
    DmiString* s = string();
    std::string t;
    if (s != nullptr && s->body != nullptr) {
        t.assign(s->body, s->size);
        if (!t.empty() && t.back() == '\0') t.pop_back();
    }
    mem::freeString(s);
    return t;
}

DmiDate* Reader::date() {
    const std::uint8_t tag = u8();
    if (failed_ || tag == kNull) return nullptr;
    // makeDate() receives only a pointer, so the 28 bytes must be known to exist before the call.
    if (tag != kPresent || remaining() < 28) {
        failed_ = true;
        return nullptr;
    }
    DmiDate* d = mem::makeDate(reinterpret_cast<const char*>(p_));
    if (d == nullptr) {
        failed_ = true;
        return nullptr;
    }
    p_ += 28;
    return d;
}

bool Reader::unionValue(DmiDataUnion& u) {
    u.type = u32();
    // Zeroed first so that a 32-bit value does not leave old bits in the rest of the 64.
    u.value.counter64 = 0;
    switch (u.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: u.value.counter = u32(); break;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: u.value.counter64 = u64(); break;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING: u.value.str = string(); break;
    case DMI_DATATYPE_DATE: u.value.date = date(); break;
    default: u.value.counter64 = u64(); break;
    }
    if (failed_) {
        // Only these types store a pointer. The value is zeroed afterwards so that an enclosing
        // list, which is freed next, does not find a stale pointer in this entry.
        if (isStringType(u.type) || u.type == DMI_DATATYPE_DATE) mem::clearUnion(u);
        u.value.counter64 = 0;
        return false;
    }
    return true;
}

template <typename Item>
Item* Reader::readOptional(bool (Reader::*readItem)(Item&)) {
    // Only the item's own block is freed when readItem fails, so readItem must first release
    // whatever it attached to the item, as the readers passed in here do.
    if (!present()) return nullptr;
    auto* item = mem::allocArray<Item>(1);
    if (item == nullptr) {
        failed_ = true;
        return nullptr;
    }
    if (!(this->*readItem)(*item)) {
        std::free(item);
        return nullptr;
    }
    return item;
}

DmiDataUnion* Reader::unionPtr() { return readOptional(&Reader::unionValue); }

DmiAttributeValues* Reader::attributeValues() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    // Eight bytes cover an entry's id and type. The value adds at least one more, so this is a
    // loose lower bound that refuses no valid list.
    if (!listHeader(n, 8)) return nullptr;
    auto* l = mem::allocArray<DmiAttributeValues>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiAttributeData>(n);
    // One cleanup serves both allocations, since std::free() accepts null when the first one
    // failed.
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    // Set before the entries are read, so that freeing after a failure covers those already
    // filled. The untouched ones must be zero from allocArray().
    l->count = n;
    for (std::uint32_t i = 0; i < n && !failed_; ++i) {
        l->list[i].id = u32();
        unionValue(l->list[i].data);
    }
    if (failed_) {
        mem::freeAttributeValues(l);
        return nullptr;
    }
    return l;
}

DmiAttributeIds* Reader::attributeIds() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    if (!listHeader(n, 4)) return nullptr;
    auto* l = mem::allocArray<DmiAttributeIds>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiId>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    // listHeader() has shown that 4 * n bytes are there, so these reads cannot fail and no cleanup
    // follows.
    for (std::uint32_t i = 0; i < n; ++i) l->list[i] = u32();
    return l;
}

bool Reader::rowRequest(DmiRowRequest& r) {
    r.compId = u32();
    r.groupId = u32();
    r.requestMode = u32();
    r.keyList = attributeValues();
    r.ids = attributeIds();
    // Each field has been assigned by now, with zero or null after a failure, so the cleanup meets
    // no uninitialised pointer.
    if (failed_) mem::clearRowRequest(r);
    return !failed_;
}

// A list of count entries, each read by readItem; null and failed when it cannot be read whole.
template <typename List, typename Item>
List* Reader::readList(std::size_t minBytes, bool (Reader::*readItem)(Item&), void (*freeList)(List*)) {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    if (!listHeader(n, minBytes)) return nullptr;
    auto* l = mem::allocArray<List>(1);
    if (l != nullptr) l->list = mem::allocArray<Item>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    // The result can be ignored because a failing readItem also sets failed_, which ends the loop.
    // freeList then gets the whole list, including the failed entry, so item readers must leave
    // that entry fit to be cleared again.
    for (std::uint32_t i = 0; i < n && !failed_; ++i) (this->*readItem)(l->list[i]);
    if (failed_) {
        freeList(l);
        return nullptr;
    }
    return l;
}

DmiMultiRowRequest* Reader::multiRowRequest() {
    return readList<DmiMultiRowRequest, DmiRowRequest>(14, &Reader::rowRequest, &mem::freeMultiRowRequest);
}

bool Reader::rowData(DmiRowData& r) {
    r.compId = u32();
    r.groupId = u32();
    r.className = string();
    r.keyList = attributeValues();
    r.values = attributeValues();
    if (failed_) mem::clearRowData(r);
    return !failed_;
}

DmiRowData* Reader::rowDataPtr() { return readOptional(&Reader::rowData); }

DmiMultiRowData* Reader::multiRowData() {
    // Eleven bytes are two ids plus one tag each for the class name and the two lists.
    return readList<DmiMultiRowData, DmiRowData>(11, &Reader::rowData, &mem::freeMultiRowData);
}

DmiFileDataList* Reader::fileDataList() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    if (!listHeader(n, 5)) return nullptr;
    auto* l = mem::allocArray<DmiFileDataList>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiFileDataInfo>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    for (std::uint32_t i = 0; i < n && !failed_; ++i) {
        l->list[i].fileType = u32();
        l->list[i].fileData = string();
    }
    if (failed_) {
        mem::freeFileDataList(l);
        return nullptr;
    }
    return l;
}

DmiFileTypeList* Reader::fileTypeList() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    if (!listHeader(n, 4)) return nullptr;
    auto* l = mem::allocArray<DmiFileTypeList>(1);
    if (l != nullptr) l->list = mem::allocArray<std::uint32_t>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    for (std::uint32_t i = 0; i < n; ++i) l->list[i] = u32();
    return l;
}

DmiStringList* Reader::stringList() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    // A null entry is just its tag, hence a minimum of one byte.
    if (!listHeader(n, 1)) return nullptr;
    auto* l = mem::allocArray<DmiStringList>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiString*>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    for (std::uint32_t i = 0; i < n && !failed_; ++i) l->list[i] = string();
    if (failed_) {
        mem::freeStringList(l);
        return nullptr;
    }
    return l;
}

bool Reader::componentInfo(DmiComponentInfo& c) {
    c.id = u32();
    c.name = string();
    c.pragma = string();
    c.description = string();
    c.exactMatch = u32();
    if (failed_) mem::clearComponentInfo(c);
    return !failed_;
}

DmiComponentInfo* Reader::componentInfoPtr() { return readOptional(&Reader::componentInfo); }

DmiComponentList* Reader::componentList() {
    // Eleven bytes are the id, exactMatch and three string tags.
    return readList<DmiComponentList, DmiComponentInfo>(11, &Reader::componentInfo, &mem::freeComponentList);
}

bool Reader::groupInfo(DmiGroupInfo& g) {
    g.id = u32();
    g.name = string();
    g.pragma = string();
    g.className = string();
    g.description = string();
    g.keyList = attributeIds();
    if (failed_) mem::clearGroupInfo(g);
    return !failed_;
}

DmiGroupInfo* Reader::groupInfoPtr() { return readOptional(&Reader::groupInfo); }

DmiGroupList* Reader::groupList() {
    return readList<DmiGroupList, DmiGroupInfo>(9, &Reader::groupInfo, &mem::freeGroupList);
}

DmiAttributeList* Reader::attributeList() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    // Five numbers, three string tags and the tag of the enum list: 20 + 3 + 1 = 24 bytes.
    if (!listHeader(n, 24)) return nullptr;
    auto* l = mem::allocArray<DmiAttributeList>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiAttributeInfo>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    for (std::uint32_t i = 0; i < n && !failed_; ++i) {
        DmiAttributeInfo& a = l->list[i];
        a.id = u32();
        a.name = string();
        a.pragma = string();
        a.description = string();
        a.storage = u32();
        a.access = u32();
        a.type = u32();
        a.maxSize = u32();
        // Covers both an absent enum list and a failed read; in the second case the loop condition
        // ends the loop.
        if (!present()) continue;
        std::uint32_t m = 0;
        if (!listHeader(m, 5)) break;
        auto* e = mem::allocArray<DmiEnumList>(1);
        if (e != nullptr) e->list = mem::allocArray<DmiEnumInfo>(m);
        if (e == nullptr || e->list == nullptr) {
            std::free(e);
            failed_ = true;
            break;
        }
        e->count = m;
        // Attached before its entries are read, so that a failure in the inner loop leaves the
        // list within reach of freeAttributeList().
        a.enumList = e;
        for (std::uint32_t j = 0; j < m && !failed_; ++j) {
            e->list[j].name = string();
            e->list[j].value = u32();
        }
    }
    if (failed_) {
        mem::freeAttributeList(l);
        return nullptr;
    }
    return l;
}

DmiClassNameList* Reader::classNameList() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    if (!listHeader(n, 5)) return nullptr;
    auto* l = mem::allocArray<DmiClassNameList>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiClassNameInfo>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    for (std::uint32_t i = 0; i < n && !failed_; ++i) {
        l->list[i].id = u32();
        l->list[i].className = string();
    }
    if (failed_) {
        mem::freeClassNameList(l);
        return nullptr;
    }
    return l;
}

// Fills a structure the caller supplies; after a failure its strings have been released and the
// caller should not use them.
bool Reader::nodeAddress(DmiNodeAddress& a) {
    a.address = string();
    a.rpc = string();
    a.transport = string();
    if (failed_) mem::clearNodeAddress(a);
    return !failed_;
}

DmiAccessDataList* Reader::accessDataList() {
    if (!present()) return nullptr;
    std::uint32_t n = 0;
    if (!listHeader(n, 8)) return nullptr;
    auto* l = mem::allocArray<DmiAccessDataList>(1);
    if (l != nullptr) l->list = mem::allocArray<DmiAccessData>(n);
    if (l == nullptr || l->list == nullptr) {
        std::free(l);
        failed_ = true;
        return nullptr;
    }
    l->count = n;
    // Each entry takes exactly the 8 bytes that listHeader() checked for, so this loop cannot run
    // short.
    for (std::uint32_t i = 0; i < n; ++i) {
        l->list[i].groupId = u32();
        l->list[i].attributeId = u32();
    }
    return l;
}

}  // namespace dmi::wire
