// The database file: "VELTSPDB", u32 format version, u32 next session handle, then the
// components field by field, little-endian (see writeComponent). Written to a new file that is
// then renamed over the old one, so a crash leaves either the old or the new database.
#include "dmi/wire.h"
#include "dmispd/model.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dmispd {

namespace {

// Eight bytes without a terminator or a length, compared as a block when loading.
constexpr char kMagic[8] = {'V', 'E', 'L', 'T', 'S', 'P', 'D', 'B'};
// Format 2 adds each component's translations after its groups; format 1 files still load.
constexpr std::uint32_t kFormat = 2;
// Formats from this one up to kFormat are accepted. A field added later needs a higher kFormat and
// a test like the one in readComponent, or older files would be misread.
constexpr std::uint32_t kOldestFormat = 1;

struct Out {
    std::vector<std::uint8_t> b;
    void u8(std::uint8_t v) { b.push_back(v); }
    void u32(std::uint32_t v) { dmi::wire::putU32(b, v); }
    // The low half goes first: 0x1122334455667788 is written as 0x55667788, then 0x11223344.
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    // The length comes first and no terminator follows, so a text may contain zero bytes.
    void str(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    // The flag keeps a missing text apart from an empty one: missing takes one byte, empty takes
    // five (the flag and a length of 0).
    void opt(const std::optional<std::string>& s) {
        u8(s ? 1 : 0);
        if (s) str(*s);
    }
};

// The number and both flags are written whatever the type is, so readValue can follow the same
// order without looking at the type.
void writeValue(Out& o, const Value& v) {
    o.u32(v.type);
    o.u64(v.number);
    o.opt(v.bytes);
    o.u8(v.date ? 1 : 0);
    // The date has no length in front; the reader takes exactly 28 bytes.
    if (v.date) o.b.insert(o.b.end(), v.date->begin(), v.date->end());
}

// Used for a component's own groups and for those of each translation. readGroups must read the
// fields in exactly this order, as nothing in the file names them.
void writeGroups(Out& o, const std::vector<Group>& groups) {
    o.u32(static_cast<std::uint32_t>(groups.size()));
    for (const auto& g : groups) {
        o.u32(g.id);
        o.str(g.name);
        o.str(g.className);
        o.opt(g.pragma);
        o.opt(g.description);
        o.u32(static_cast<std::uint32_t>(g.keys.size()));
        for (auto k : g.keys) o.u32(k);
        o.u32(static_cast<std::uint32_t>(g.attributes.size()));
        for (const auto& a : g.attributes) {
            o.u32(a.id);
            o.str(a.name);
            o.opt(a.pragma);
            o.opt(a.description);
            o.u32(a.storage);
            o.u32(a.access);
            o.u32(a.type);
            o.u32(a.maxSize);
            // One bit per property: an instrumented attribute of unknown value without an
            // enumeration gives 2 | 4 = 6.
            o.u8(static_cast<std::uint8_t>((a.hasEnum ? 1 : 0) | (a.instrumented ? 2 : 0) |
                                           (a.unknown ? 4 : 0)));
            o.u32(static_cast<std::uint32_t>(a.enumeration.size()));
            for (const auto& e : a.enumeration) {
                o.str(e.name);
                o.u32(e.value);
            }
            o.u8(a.initial ? 1 : 0);
            if (a.initial) writeValue(o, *a.initial);
        }
        o.u32(static_cast<std::uint32_t>(g.rows.size()));
        for (const auto& r : g.rows) {
            // The count repeats the number of attributes, which lets the reader detect a row that
            // does not fit its group.
            o.u32(static_cast<std::uint32_t>(r.values.size()));
            for (const auto& v : r.values) {
                o.u8(v ? 1 : 0);
                if (v) writeValue(o, *v);
            }
        }
    }
}

void writeComponent(Out& o, const Component& c) {
    o.u32(c.id);
    o.str(c.name);
    o.opt(c.pragma);
    o.opt(c.description);
    o.u32(static_cast<std::uint32_t>(c.languages.size()));
    for (const auto& l : c.languages) o.str(l);
    writeGroups(o, c.groups);
    // Written even when it is 0, because a format 2 reader expects the count after the groups.
    o.u32(static_cast<std::uint32_t>(c.translations.size()));
    for (const auto& t : c.translations) {
        o.str(t.language);
        writeGroups(o, t.groups);
    }
}

class In {
public:
    In(const std::vector<std::uint8_t>& b) : r_(b.data(), b.size()) {}
    bool failed() const { return r_.failed(); }
    bool atEnd() const { return r_.atEnd(); }
    std::uint8_t u8() { return r_.u8(); }
    std::uint32_t u32() { return r_.u32(); }
    std::uint64_t u64() { return r_.u64(); }
    // A count of entries that take at least minBytes each.
    std::uint32_t count(std::size_t minBytes) {
        const std::uint32_t n = r_.u32();
        // Refuses a count the rest of the data cannot hold, before anything is allocated or looped
        // over. With 100 bytes left and 20 per entry, 5 passes and 6 fails. minBytes must not
        // exceed an entry's real smallest size, or good files would be refused.
        if (!r_.failed() && n > r_.remaining() / minBytes) r_.fail();
        return r_.failed() ? 0 : n;
    }
    std::string str() {
        // Each character takes one byte, so a damaged length cannot ask for more memory than there
        // is data left.
        const std::uint32_t n = count(1);
        std::string s(n, '\0');
        if (n > 0) r_.raw(s.data(), n);
        return r_.failed() ? std::string() : s;
    }
    std::optional<std::string> opt() {
        const std::uint8_t p = u8();
        // Only 0 and 1 are written as the flag, so anything else marks the data as damaged.
        if (p > 1) r_.fail();
        if (p != 1) return std::nullopt;
        return str();
    }
    bool raw(void* out, std::size_t n) { return r_.raw(out, n); }

private:
    dmi::wire::Reader r_;
};

// Reports no failure itself; the callers find it through in.failed().
Value readValue(In& in) {
    Value v;
    v.type = in.u32();
    v.number = in.u64();
    v.bytes = in.opt();
    if (in.u8() == 1) {
        std::array<char, 28> d{};
        in.raw(d.data(), d.size());
        v.date = d;
    }
    return v;
}

bool readGroups(In& in, std::vector<Group>& groups) {
    // A group with nothing in it takes 26 bytes: id 4, two text lengths 8, two flags 2 and three
    // counts 12. So 20 is a lower bound that turns no good group away.
    const std::uint32_t ng = in.count(20);
    // The loops here stop at the first failed read. A half-read entry may still be added, but the
    // final test then returns false and the caller drops the whole result.
    for (std::uint32_t i = 0; i < ng && !in.failed(); ++i) {
        Group g;
        g.id = in.u32();
        g.name = in.str();
        g.className = in.str();
        g.pragma = in.opt();
        g.description = in.opt();
        const std::uint32_t nk = in.count(4);
        for (std::uint32_t k = 0; k < nk && !in.failed(); ++k) g.keys.push_back(in.u32());
        // The smallest attribute takes 32 bytes, so this bound too lies below the real size.
        const std::uint32_t na = in.count(30);
        for (std::uint32_t k = 0; k < na && !in.failed(); ++k) {
            Attribute a;
            a.id = in.u32();
            a.name = in.str();
            a.pragma = in.opt();
            a.description = in.opt();
            a.storage = in.u32();
            a.access = in.u32();
            a.type = in.u32();
            a.maxSize = in.u32();
            const std::uint8_t flags = in.u8();
            a.hasEnum = (flags & 1) != 0;
            a.instrumented = (flags & 2) != 0;
            a.unknown = (flags & 4) != 0;
            const std::uint32_t ne = in.count(8);
            for (std::uint32_t e = 0; e < ne && !in.failed(); ++e) {
                EnumEntry entry;
                entry.name = in.str();
                entry.value = in.u32();
                a.enumeration.push_back(std::move(entry));
            }
            const std::uint8_t hasInitial = in.u8();
            if (hasInitial > 1) return false;
            if (hasInitial == 1) a.initial = readValue(in);
            g.attributes.push_back(std::move(a));
        }
        const std::uint32_t nr = in.count(4);
        for (std::uint32_t r = 0; r < nr && !in.failed(); ++r) {
            Row row;
            const std::uint32_t nv = in.count(1);
            // Values are found by their attribute's position, so a row must have exactly one slot
            // per attribute. The attributes are read before the rows, which makes their number
            // known here.
            if (nv != g.attributes.size()) return false;
            for (std::uint32_t v = 0; v < nv && !in.failed(); ++v) {
                const std::uint8_t present = in.u8();
                if (present > 1) return false;
                if (present == 1)
                    row.values.emplace_back(readValue(in));
                else
                    row.values.emplace_back(std::nullopt);
            }
            g.rows.push_back(std::move(row));
        }
        groups.push_back(std::move(g));
    }
    return !in.failed();
}

bool readComponent(In& in, std::uint32_t format, Component& c) {
    c.id = in.u32();
    c.name = in.str();
    c.pragma = in.opt();
    c.description = in.opt();
    const std::uint32_t nl = in.count(4);
    for (std::uint32_t i = 0; i < nl && !in.failed(); ++i) c.languages.push_back(in.str());
    if (!readGroups(in, c.groups)) return false;
    // Format 1 ends a component after its groups, so its translations stay empty and the next
    // bytes belong to the next component.
    if (format < 2) return true;
    const std::uint32_t nt = in.count(8);
    for (std::uint32_t i = 0; i < nt && !in.failed(); ++i) {
        Translation t;
        t.language = in.str();
        if (!readGroups(in, t.groups)) return false;
        c.translations.push_back(std::move(t));
    }
    return !in.failed();
}

// A write may take only part of the data: if 4096 of 10000 bytes go out, the next call starts at
// 4096 with 5904 left. An interrupted call is repeated, and a result of 0 counts as failure so
// that the loop cannot spin.
bool writeAll(int fd, const std::vector<std::uint8_t>& b) {
    std::size_t at = 0;
    while (at < b.size()) {
        const ssize_t k = ::write(fd, b.data() + at, b.size() - at);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        at += static_cast<std::size_t>(k);
    }
    return true;
}

}  // namespace

bool saveDatabase(const Database& db, const std::string& path, std::string& error) {
    Out o;
    o.b.reserve(4096);
    for (char c : kMagic) o.u8(static_cast<std::uint8_t>(c));
    o.u32(kFormat);
    o.u32(db.nextHandle);
    o.u32(static_cast<std::uint32_t>(db.components.size()));
    for (const auto& c : db.components) writeComponent(o, c);

    // The new file lies beside the old one, so the rename stays within one directory and can
    // replace the old file in a single step.
    const std::string tmp = path + ".new";
    // Truncating clears what an interrupted save may have left under this name; the mode gives
    // access to the owner alone.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    // The data is flushed to disk before the rename, otherwise a crash could leave the final name
    // on a file whose contents never arrived.
    const bool ok = writeAll(fd, o.b) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Builds the result in a separate Database and moves it into db at the end, so a failed load
// leaves the caller's db as it was.
bool loadDatabase(const std::string& path, Database& db, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // The smallest file has 20 bytes: 8 of magic and three numbers of 4 (format, handle, component
    // count). The size is tested first so that the comparison has its eight bytes.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        error = path + " is not a Service Provider database";
        return false;
    }
    std::vector<std::uint8_t> body(bytes.begin() + 8, bytes.end());
    In in(body);
    const std::uint32_t format = in.u32();
    if (format < kOldestFormat || format > kFormat) {
        error = path + " has an unknown format version";
        return false;
    }
    Database loaded;
    loaded.nextHandle = in.u32();
    const std::uint32_t n = in.count(20);
    for (std::uint32_t i = 0; i < n && !in.failed(); ++i) {
        Component c;
        if (!readComponent(in, format, c)) {
            error = path + " is damaged";
            return false;
        }
        // Ids must strictly rise, which also rules out duplicates: 1, 2, 2 is refused because 2 >=
        // 2.
        if (!loaded.components.empty() && loaded.components.back().id >= c.id) {
            error = path + " holds component ids out of order";
            return false;
        }
        loaded.components.push_back(std::move(c));
    }
    // A refused component count comes back as 0 and skips the loop, so it is caught here. Bytes
    // left after the last component count as damage too.
    if (in.failed() || !in.atEnd()) {
        error = path + " is damaged";
        return false;
    }
    db = std::move(loaded);
    return true;
}

}  // namespace dmispd
