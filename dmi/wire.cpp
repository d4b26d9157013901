// The codec of the framed binary protocol between dmilink and dmispd.
#include "dmi/wire.h"

#include "alloc.h"
#include "fields.h"

#include <cstdlib>
#include <cstring>

namespace dmi::wire {

namespace {

// Tag bytes written before a value that may be missing. kNoBody is used by strings alone;
// Reader::present() fails on it for everything else.
constexpr std::uint8_t kNull = 0;
constexpr std::uint8_t kPresent = 1;
constexpr std::uint8_t kNoBody = 2;

bool isStringType(std::uint32_t type) {
    return type == DMI_DATATYPE_OCTETSTRING || type == DMI_DATATYPE_DISPLAYSTRING;
}

}  // namespace

// Low byte first whatever the machine's own order: 0x1001 becomes 01 10 00 00.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The caller must supply at least 12 bytes. The length leaves itself out but counts the kind and
// the request id, so 8 is a frame with no payload and anything less is refused. The upper limit
// lets a caller reject an oversized frame before making room for its body. The kind is cast
// unchecked, so it may be a value the enum does not name.
bool decodeHeader(const std::uint8_t* b, FrameHeader& h) {
    auto rd = [b](int at) {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    h.length = rd(0);
    h.kind = static_cast<FrameKind>(rd(4));
    h.requestId = rd(8);
    return h.length >= 8 && h.length <= kMaxFrameBody;
}

// ---------------------------------------------------------------- Writer

Writer::Writer(FrameKind kind, std::uint32_t requestId) {
    buf_.reserve(64);
    // Holds the place of the length, which is not known until finish() fills it in.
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

// Keeps three cases apart: no string at all, a string that has a size but no body, and a string
// with its bytes. In the last case size bytes are copied as they are, NULs included, so the body
// must really hold that many.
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

// Sent in the same form as a DmiString that counts its NUL: "abc" goes out with size 4 and a zero
// byte at the end. Reader::text() takes that byte off again.
void Writer::text(std::string_view t) {
    u8(kPresent);
    u32(static_cast<std::uint32_t>(t.size() + 1));
    raw(t.data(), t.size());
    u8(0);
}

void Writer::date(const DmiDate* d) {
    if (d == nullptr) {
        u8(kNull);
        return;
    }
    u8(kPresent);
    raw(d->bytes, sizeof d->bytes);
}

// The type goes first because it tells the reader how many bytes follow. The 32-bit kinds share
// their storage in the union, so an Integer of -5 travels as the bits 0xFFFFFFFB. A type not
// listed is sent as 64 bits, and Reader::unionValue() does the same, so both sides stay in step.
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
    default: u64(u.value.counter64); break;
    }
}

void Writer::unionPtr(const DmiDataUnion* u) {
    u8(u != nullptr ? kPresent : kNull);
    if (u != nullptr) unionValue(*u);
}

namespace {

// Writes a structure by its field description (see fields.h).
class Encode {
public:
    explicit Encode(Writer& w) : w_(w) {}
    void number(std::uint32_t& x) { w_.u32(x); }
    void string(DmiString*& s) { w_.string(s); }
    void value(DmiDataUnion& u) { w_.unionValue(u); }
    template <typename T>
    void optional(T*& p) {
        w_.u8(p != nullptr ? kPresent : kNull);
        if (p != nullptr) body(*p);
    }
    template <typename T>
    void body(T& x) {
        if constexpr (fields::List<T>) {
            // A count without an array is written as 0, so the loop never follows a null list and
            // the count sent always matches the entries sent.
            const std::uint32_t n = x.list != nullptr ? x.count : 0;
            w_.u32(n);
            for (std::uint32_t i = 0; i < n; ++i) fields::entry(*this, x.list[i]);
        } else {
            fields::visit(*this, x);
        }
    }

private:
    Writer& w_;
};

// The visitors take their structures by reference; writing changes nothing.
template <typename T>
void encodeOptional(Writer& w, const T* p) {
    // optional() takes a reference to a pointer, so it gets this local copy; the caller's pointer
    // stays as it is.
    T* q = const_cast<T*>(p);
    Encode(w).optional(q);
}

template <typename T>
void encodeBody(Writer& w, const T& x) {
    Encode(w).body(const_cast<T&>(x));
}

}  // namespace

// Methods that take a pointer write a presence tag first, while those that take a reference write
// the bare structure. The reader must use the matching form, or it would take the tag for data.
void Writer::attributeValues(const DmiAttributeValues* l) { encodeOptional(*this, l); }
void Writer::attributeIds(const DmiAttributeIds* l) { encodeOptional(*this, l); }
void Writer::rowRequest(const DmiRowRequest& r) { encodeBody(*this, r); }
void Writer::multiRowRequest(const DmiMultiRowRequest* l) { encodeOptional(*this, l); }
void Writer::rowData(const DmiRowData& r) { encodeBody(*this, r); }
void Writer::rowDataPtr(const DmiRowData* r) { encodeOptional(*this, r); }
void Writer::multiRowData(const DmiMultiRowData* l) { encodeOptional(*this, l); }
void Writer::fileDataList(const DmiFileDataList* l) { encodeOptional(*this, l); }
void Writer::fileTypeList(const DmiFileTypeList* l) { encodeOptional(*this, l); }
void Writer::stringList(const DmiStringList* l) { encodeOptional(*this, l); }
void Writer::componentInfo(const DmiComponentInfo& c) { encodeBody(*this, c); }
void Writer::componentInfoPtr(const DmiComponentInfo* c) { encodeOptional(*this, c); }
void Writer::componentList(const DmiComponentList* l) { encodeOptional(*this, l); }
void Writer::groupInfo(const DmiGroupInfo& g) { encodeBody(*this, g); }
void Writer::groupInfoPtr(const DmiGroupInfo* g) { encodeOptional(*this, g); }
void Writer::groupList(const DmiGroupList* l) { encodeOptional(*this, l); }
void Writer::attributeList(const DmiAttributeList* l) { encodeOptional(*this, l); }
void Writer::classNameList(const DmiClassNameList* l) { encodeOptional(*this, l); }
void Writer::nodeAddress(const DmiNodeAddress& a) { encodeBody(*this, a); }
void Writer::accessDataList(const DmiAccessDataList* l) { encodeOptional(*this, l); }

// Overwrites four bytes that must already have been written. The offset counts from the start of
// the frame, header included, so the first payload byte is at 12.
void Writer::patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t>& Writer::finish() {
    // The length does not count its own four bytes: a frame with no payload is 12 bytes long and
    // says 8.
    const auto length = static_cast<std::uint32_t>(buf_.size() - 4);
    for (int i = 0; i < 4; ++i) buf_[i] = static_cast<std::uint8_t>(length >> (8 * i));
    // The buffer still belongs to the Writer, so the reference must not outlive it. The length is
    // worked out anew on each call.
    return buf_;
}

// ---------------------------------------------------------------- Reader

std::uint8_t Reader::u8() {
    // Failure sticks: once a read runs past the end, every later one gives zero and consumes
    // nothing. Callers can therefore read several fields in a row and check once at the end.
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

bool Reader::raw(void* out, std::size_t n) {
    // On failure nothing is copied, so out keeps what it held.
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
    // Tags other than 0 and 1 make the whole read fail, as the position of what follows could no
    // longer be trusted.
    if (tag > kPresent) failed_ = true;
    return !failed_ && tag == kPresent;
}

bool Reader::listHeader(std::uint32_t& count, std::size_t minBytes) {
    count = u32();
    if (failed_) return false;
    // Bounds the count by the bytes left before anyone allocates for it: with 40 bytes left and
    // entries of at least 8, a count of 6 fails. Dividing avoids the overflow that count *
    // minBytes could cause.
    if (minBytes > 0 && count > remaining() / minBytes) {
        failed_ = true;
        return false;
    }
    return true;
}

// Null means either that no string was sent or that the read failed; only the failure flag tells
// which. A string that is returned belongs to the caller.
DmiString* Reader::string() {
    const std::uint8_t tag = u8();
    if (failed_ || tag == kNull) return nullptr;
    const std::uint32_t size = u32();
    if (failed_) return nullptr;
    // Only the size was sent, so no bytes are consumed after it and the size is not held against
    // what remains.
    if (tag == kNoBody) {
        auto* s = mem::allocArray<DmiString>(1);
        if (s == nullptr) {
            failed_ = true;
            return nullptr;
        }
        s->size = size;
        return s;
    }
    // The size is compared with the bytes left before makeString reads from the buffer.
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

std::string Reader::text() {
    DmiString* s = string();
    std::string t;
    if (s != nullptr && s->body != nullptr) {
        t.assign(s->body, s->size);
        // Removes one NUL at most, the one Writer::text() adds. A text sent without a NUL is
        // returned whole.
        if (!t.empty() && t.back() == '\0') t.pop_back();
    }
    mem::freeString(s);
    return t;
}

DmiDate* Reader::date() {
    const std::uint8_t tag = u8();
    if (failed_ || tag == kNull) return nullptr;
    // A date is always 28 bytes on the wire, with no length before it.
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
    // Clears the whole 64-bit value first, so the pointer members start out null and a 32-bit
    // value leaves no stray upper half.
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
        // Only strings and dates own memory, so only they are released. The value is then zeroed,
        // which leaves the caller nothing to free after a failure.
        if (isStringType(u.type) || u.type == DMI_DATATYPE_DATE) mem::clearUnion(u);
        u.value.counter64 = 0;
        return false;
    }
    return true;
}

namespace {

// Reads a structure by its field description (see fields.h) into zeroed memory. After a failure
// the reader has failed and what was read is released by the caller.
class Decode {
public:
    explicit Decode(Reader& r) : r_(r) {}
    void number(std::uint32_t& x) { x = r_.u32(); }
    void string(DmiString*& s) { s = r_.string(); }
    void value(DmiDataUnion& u) { r_.unionValue(u); }
    template <typename T>
    void optional(T*& p) {
        // Set before anything can fail, so the pointer is valid to release whichever way this
        // ends.
        p = nullptr;
        if (!r_.present()) return;
        p = mem::allocArray<T>(1);
        if (p == nullptr) {
            r_.fail();
            return;
        }
        body(*p);
    }
    template <typename T>
    void body(T& x) {
        if constexpr (fields::List<T>) {
            using E = fields::Entry<T>;
            std::uint32_t n = 0;
            // The smallest wire size of an entry lets listHeader() refuse a count the remaining
            // bytes could not hold.
            if (!r_.listHeader(n, fields::minimumSize<E>())) return;
            x.list = mem::allocArray<E>(n);
            if (x.list == nullptr) {
                r_.fail();
                return;
            }
            // Set only once the array exists, so a cleanup that goes by the count never walks a
            // missing array. The loop stops at the first failure, and the entries it did not reach
            // are still zeroed.
            x.count = n;
            for (std::uint32_t i = 0; i < n && !r_.failed(); ++i) fields::entry(*this, x.list[i]);
        } else {
            fields::visit(*this, x);
        }
    }

private:
    Reader& r_;
};

// Gives the caller a complete structure to own, or null. A partly read one is released here. Null
// also stands for a value that was sent as absent, so callers must look at failed() to tell the
// two apart.
template <typename T>
T* decodeOptional(Reader& r) {
    T* p = nullptr;
    Decode(r).optional(p);
    if (r.failed()) {
        mem::release(p);
        return nullptr;
    }
    return p;
}

// Fills a structure the caller provides, which must be zeroed beforehand because a failure clears
// whatever it holds. After true, the caller owns its contents.
template <typename T>
bool decodeBody(Reader& r, T& x) {
    Decode(r).body(x);
    if (r.failed()) mem::clear(x);
    return !r.failed();
}

}  // namespace

DmiDataUnion* Reader::unionPtr() {
    if (!present()) return nullptr;
    auto* u = mem::allocArray<DmiDataUnion>(1);
    if (u == nullptr) {
        failed_ = true;
        return nullptr;
    }
    if (!unionValue(*u)) {
        // unionValue() has already released the contents, so only the union itself is left to
        // free.
        std::free(u);
        return nullptr;
    }
    return u;
}

// These mirror the Writer's methods of the same names: the pointer forms expect a presence tag,
// and the bool forms read the bare structure into the caller's own.
DmiAttributeValues* Reader::attributeValues() { return decodeOptional<DmiAttributeValues>(*this); }
DmiAttributeIds* Reader::attributeIds() { return decodeOptional<DmiAttributeIds>(*this); }
bool Reader::rowRequest(DmiRowRequest& r) { return decodeBody(*this, r); }
DmiMultiRowRequest* Reader::multiRowRequest() { return decodeOptional<DmiMultiRowRequest>(*this); }
bool Reader::rowData(DmiRowData& r) { return decodeBody(*this, r); }
DmiRowData* Reader::rowDataPtr() { return decodeOptional<DmiRowData>(*this); }
DmiMultiRowData* Reader::multiRowData() { return decodeOptional<DmiMultiRowData>(*this); }
DmiFileDataList* Reader::fileDataList() { return decodeOptional<DmiFileDataList>(*this); }
DmiFileTypeList* Reader::fileTypeList() { return decodeOptional<DmiFileTypeList>(*this); }
DmiStringList* Reader::stringList() { return decodeOptional<DmiStringList>(*this); }
bool Reader::componentInfo(DmiComponentInfo& c) { return decodeBody(*this, c); }
DmiComponentInfo* Reader::componentInfoPtr() { return decodeOptional<DmiComponentInfo>(*this); }
DmiComponentList* Reader::componentList() { return decodeOptional<DmiComponentList>(*this); }
bool Reader::groupInfo(DmiGroupInfo& g) { return decodeBody(*this, g); }
DmiGroupInfo* Reader::groupInfoPtr() { return decodeOptional<DmiGroupInfo>(*this); }
DmiGroupList* Reader::groupList() { return decodeOptional<DmiGroupList>(*this); }
DmiAttributeList* Reader::attributeList() { return decodeOptional<DmiAttributeList>(*this); }
DmiClassNameList* Reader::classNameList() { return decodeOptional<DmiClassNameList>(*this); }
bool Reader::nodeAddress(DmiNodeAddress& a) { return decodeBody(*this, a); }
DmiAccessDataList* Reader::accessDataList() { return decodeOptional<DmiAccessDataList>(*this); }

}  // namespace dmi::wire
