// The writer and the bounded reader of the stored records of the SP's database.
#include "record_codec.h"

#include "dmi/wire.h"

#include <cstring>

namespace dmispd::records {

namespace {

struct Out {
    Bytes b;
    void u8(std::uint8_t v) { b.push_back(v); }
    void u32(std::uint32_t v) { dmi::wire::putU32(b, v); }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void str(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    void opt(const std::optional<std::string>& s) {
        u8(s ? 1 : 0);
        if (s) str(*s);
    }
};

class In {
public:
    In(const std::uint8_t* p, std::size_t n) : r_(p, n) {}
    bool failed() const { return r_.failed(); }
    bool atEnd() const { return r_.atEnd(); }
    void fail() { r_.fail(); }
    std::uint8_t u8() { return r_.u8(); }
    std::uint32_t u32() { return r_.u32(); }
    std::uint64_t u64() { return r_.u64(); }
    // A count of entries that take at least minBytes each.
    std::uint32_t count(std::size_t minBytes) {
        const std::uint32_t n = r_.u32();
        if (!r_.failed() && n > r_.remaining() / minBytes) r_.fail();
        return r_.failed() ? 0 : n;
    }
    std::string str() {
        const std::uint32_t n = count(1);
        std::string s(n, '\0');
        if (n > 0) r_.raw(s.data(), n);
        return r_.failed() ? std::string() : s;
    }
    std::optional<std::string> opt() {
        const std::uint8_t p = u8();
        if (p > 1) r_.fail();
        if (p != 1) return std::nullopt;
        return str();
    }
    bool flag() {
        const std::uint8_t p = u8();
        if (p > 1) r_.fail();
        return p == 1;
    }
    bool raw(void* out, std::size_t n) { return r_.raw(out, n); }

private:
    dmi::wire::Reader r_;
};

void writeValue(Out& o, const Value& v) {
    o.u32(v.type);
    o.u64(v.number);
    o.opt(v.bytes);
    o.u8(v.date ? 1 : 0);
    if (v.date) o.b.insert(o.b.end(), v.date->begin(), v.date->end());
}

Value readValue(In& in) {
    Value v;
    v.type = in.u32();
    v.number = in.u64();
    v.bytes = in.opt();
    if (in.flag()) {
        std::array<char, 28> d{};
        in.raw(d.data(), d.size());
        v.date = d;
    }
    return v;
}

void writeCells(Out& o, const Row& r) {
    o.u32(static_cast<std::uint32_t>(r.values.size()));
    for (const auto& v : r.values) {
        o.u8(v ? 1 : 0);
        if (v) writeValue(o, *v);
    }
}

void readCellsFrom(In& in, Row& row) {
    const std::uint32_t n = in.count(1);
    for (std::uint32_t i = 0; i < n && !in.failed(); ++i) {
        if (in.flag())
            row.values.emplace_back(readValue(in));
        else
            row.values.emplace_back(std::nullopt);
    }
}

void writeDefinition(Out& o, const Group& g) {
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
        o.u8(static_cast<std::uint8_t>((a.hasEnum ? 1 : 0) | (a.instrumented ? 2 : 0) | (a.unknown ? 4 : 0)));
        o.u32(static_cast<std::uint32_t>(a.enumeration.size()));
        for (const auto& e : a.enumeration) {
            o.str(e.name);
            o.u32(e.value);
        }
        o.u8(a.initial ? 1 : 0);
        if (a.initial) writeValue(o, *a.initial);
    }
}

void readDefinitionFrom(In& in, Group& g) {
    g.id = in.u32();
    g.name = in.str();
    g.className = in.str();
    g.pragma = in.opt();
    g.description = in.opt();
    const std::uint32_t nk = in.count(4);
    for (std::uint32_t k = 0; k < nk && !in.failed(); ++k) g.keys.push_back(in.u32());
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
        if (flags > 7) in.fail();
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
        if (in.flag()) a.initial = readValue(in);
        g.attributes.push_back(std::move(a));
    }
}

void writeGroups(Out& o, const std::vector<Group>& groups) {
    o.u32(static_cast<std::uint32_t>(groups.size()));
    for (const auto& g : groups) {
        writeDefinition(o, g);
        o.u32(static_cast<std::uint32_t>(g.rows.size()));
        for (const auto& r : g.rows) writeCells(o, r);
    }
}

void readGroups(In& in, std::vector<Group>& groups) {
    const std::uint32_t ng = in.count(20);
    for (std::uint32_t i = 0; i < ng && !in.failed(); ++i) {
        Group g;
        readDefinitionFrom(in, g);
        const std::uint32_t nr = in.count(4);
        for (std::uint32_t r = 0; r < nr && !in.failed(); ++r) {
            Row row;
            readCellsFrom(in, row);
            g.rows.push_back(std::move(row));
        }
        groups.push_back(std::move(g));
    }
}

void writeHeaderStart(Out& o, const Component& c) {
    o.str(c.name);
    o.opt(c.pragma);
    o.opt(c.description);
    o.u32(static_cast<std::uint32_t>(c.languages.size()));
    for (const auto& l : c.languages) o.str(l);
}

void readHeaderStart(In& in, Component& c) {
    c.name = in.str();
    c.pragma = in.opt();
    c.description = in.opt();
    const std::uint32_t nl = in.count(4);
    for (std::uint32_t i = 0; i < nl && !in.failed(); ++i) c.languages.push_back(in.str());
}

void writeTranslations(Out& o, const Component& c) {
    o.u32(static_cast<std::uint32_t>(c.translations.size()));
    for (const auto& t : c.translations) {
        o.str(t.language);
        writeGroups(o, t.groups);
    }
}

void readTranslations(In& in, Component& c) {
    const std::uint32_t nt = in.count(8);
    for (std::uint32_t i = 0; i < nt && !in.failed(); ++i) {
        Translation t;
        t.language = in.str();
        readGroups(in, t.groups);
        c.translations.push_back(std::move(t));
    }
}

// A whole record: read, and nothing may be left over.
template <typename Read>
bool readWhole(const std::uint8_t* p, std::size_t n, Read&& read) {
    In in(p, n);
    read(in);
    return !in.failed() && in.atEnd();
}

constexpr char kMagic[8] = {'V', 'E', 'L', 'T', 'S', 'P', 'D', 'B'};

}  // namespace

Bytes header(const Component& c) {
    Out o;
    writeHeaderStart(o, c);
    writeTranslations(o, c);
    return std::move(o.b);
}

Bytes definition(const Group& g) {
    Out o;
    writeDefinition(o, g);
    return std::move(o.b);
}

Bytes cells(const Row& r) {
    Out o;
    writeCells(o, r);
    return std::move(o.b);
}

bool readHeader(const std::uint8_t* p, std::size_t n, Component& c) {
    return readWhole(p, n, [&c](In& in) {
        readHeaderStart(in, c);
        readTranslations(in, c);
    });
}

bool readDefinition(const std::uint8_t* p, std::size_t n, Group& g) {
    return readWhole(p, n, [&g](In& in) { readDefinitionFrom(in, g); });
}

bool readCells(const std::uint8_t* p, std::size_t n, Row& r) {
    return readWhole(p, n, [&r](In& in) { readCellsFrom(in, r); });
}

bool readDatabaseFile(const Bytes& file, Database& db, std::string& error) {
    if (file.size() < 20 || std::memcmp(file.data(), kMagic, 8) != 0) {
        error = "it is not a Service Provider database";
        return false;
    }
    In in(file.data() + 8, file.size() - 8);
    const std::uint32_t format = in.u32();
    if (format < 1 || format > 2) {
        error = "it has an unknown format version";
        return false;
    }
    Database loaded;
    loaded.nextHandle = in.u32();
    const std::uint32_t n = in.count(20);
    for (std::uint32_t i = 0; i < n && !in.failed(); ++i) {
        Component c;
        c.id = in.u32();
        readHeaderStart(in, c);
        readGroups(in, c.groups);
        if (format >= 2) readTranslations(in, c);
        loaded.components.push_back(std::move(c));
    }
    if (in.failed() || !in.atEnd()) {
        error = "it is damaged";
        return false;
    }
    db = std::move(loaded);
    return true;
}

}  // namespace dmispd::records
