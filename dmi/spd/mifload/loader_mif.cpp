// Loading a component through the MIF compiler: the text is written into the work folder,
// compiled there, and the BIF is read back into the database model. Every file of the run is
// removed afterwards.
#include "loader.h"

#include "dmi/dmitypes.h"
#include "mif/bif.h"
#include "mif/mif.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace dmispd {

namespace {

// Paired with the process id in each work file's name. Being atomic, it gives two threads that
// load at the same moment different numbers, so their files do not collide.
std::atomic<unsigned> runNumber{0};

constexpr std::uint32_t kLengthWord = 4;
// A compiled size with this value means the string was declared without one; maxSizeOf turns it
// into 0.
constexpr std::uint32_t kUnsizedString = 0xFFFFFFFFu;
// The page settings the workbench's engine compiles with: large MIF texts need the bigger pages.
constexpr std::uint16_t kPageSize = 16384;
constexpr std::uint16_t kPageSlots = 3;

// Offset 0 means the text was not given, which stays distinct from a text that is present but
// empty. A failed read sets bad and nothing here clears it, so one flag can run through a whole
// chain of reads and be tested at the end.
std::optional<std::string> optionalString(const BifImage& image, BifOffset at, bool& bad) {
    if (at == 0) return std::nullopt;
    std::string s;
    if (BifReadString(image, at, s) != BifStatus::Ok) bad = true;
    return s;
}

// Unlike optionalString, an absent text (offset 0) gives an empty string here and is not reported
// as damage.
std::string requiredString(const BifImage& image, BifOffset at, bool& bad) {
    std::string s;
    if (at != 0 && BifReadString(image, at, s) != BifStatus::Ok) bad = true;
    return s;
}

// The value carries no type of its own that is used here: the caller passes the attribute's type,
// which decides how the bytes are read. An instrumented value is never read from the image and
// comes back as no value.
std::optional<Value> valueOf(const BifImage& image, BifOffset at, std::uint32_t type,
                             bool instrumented, bool& bad) {
    if (at == 0 || instrumented) return std::nullopt;
    BifValue v;
    if (BifReadValue(image, at, type, false, v) != BifStatus::Ok) {
        bad = true;
        return std::nullopt;
    }
    Value out;
    out.type = type;
    switch (v.form) {
    case BifValue::Form::Integer: out.number = v.integer; break;
    case BifValue::Form::Integer64: out.number = v.integer64; break;
    case BifValue::Form::Text:
        out.bytes = v.text;
        // Display strings carry their terminating zero as part of the bytes, as text() in
        // model.cpp also builds them: "abc" is held as four bytes. Octet strings keep exactly the
        // bytes they were given.
        if (type == DMI_DATATYPE_DISPLAYSTRING) out.bytes->push_back('\0');
        break;
    case BifValue::Form::Date: {
        std::array<char, 28> d{};
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>(v.date.bytes[i]);
        out.date = d;
        break;
    }
    case BifValue::Form::None: return std::nullopt;
    }
    return out;
}

// The compiled size of a string counts its length word; a client sees the text's own size.
// An instrumented string declared without a size has no limit (0).
std::uint32_t maxSizeOf(const BifAttribute& a) {
    const bool text = a.dataType == DMI_DATATYPE_OCTETSTRING || a.dataType == DMI_DATATYPE_DISPLAYSTRING;
    if (!text) return a.maxSize;
    // The second test also keeps the subtraction below from wrapping: a size of 2 minus the length
    // word would become 4294967294.
    if (a.maxSize == kUnsizedString || a.maxSize < kLengthWord) return 0;
    // A compiled size of 68 is reported as 64.
    return a.maxSize - kLengthWord;
}

Attribute attributeOf(const BifImage& image, const BifAttribute& a, bool& bad) {
    Attribute out;
    out.id = a.id;
    out.name = requiredString(image, a.name, bad);
    out.description = optionalString(image, a.description, bad);
    out.pragma = optionalString(image, a.pragma, bad);
    // The unsupported flag wins over whatever access mode is set beside it, and an attribute with
    // no mode bits at all counts as read-only.
    if (a.access & kMifAccessUnsupported)
        out.access = DMI_UNSUPPORTED;
    else if ((a.access & kMifAccessMask) != 0)
        out.access = a.access & kMifAccessMask;
    else
        out.access = DMI_READ_ONLY;
    out.unknown = (a.access & kMifAccessUnknown) != 0;
    out.storage = a.storage == kBifStorageCommon ? DMI_COMMON : DMI_SPECIFIC;
    out.type = a.dataType;
    out.maxSize = maxSizeOf(a);
    out.instrumented = a.instrumented != 0;
    out.hasEnum = a.enumTable != 0;
    // The entry count comes from the image, so the loop stops at the first damaged entry instead
    // of running on through a bad table.
    for (std::uint32_t e = 0; e < a.enumCount && !bad; ++e) {
        BifEnumEntry entry;
        if (BifReadEnumEntry(image, BifElementOffset(a.enumTable, e, kBifEnumEntrySize), entry) != BifStatus::Ok) {
            bad = true;
            break;
        }
        out.enumeration.push_back(EnumEntry{requiredString(image, entry.name, bad), entry.value});
    }
    out.initial = valueOf(image, a.value, a.dataType, out.instrumented, bad);
    return out;
}

Group groupOf(const BifImage& image, const BifGroup& g, bool& bad) {
    Group out;
    out.id = g.id;
    out.name = requiredString(image, g.name, bad);
    out.className = requiredString(image, g.className, bad);
    out.description = optionalString(image, g.description, bad);
    out.pragma = optionalString(image, g.pragma, bad);
    // The ids are kept in the order of the key list. After a failed read one meaningless id is
    // still added, which does no harm because bad makes readBif reject the whole component.
    for (std::uint32_t k = 0; k < g.keyCount && !bad; ++k) {
        std::uint32_t id = 0;
        if (BifReadKeyId(image, BifElementOffset(g.keyList, k, kBifKeyIdSize), id) != BifStatus::Ok) bad = true;
        out.keys.push_back(id);
    }
    for (std::uint32_t a = 0; a < g.attributeCount && !bad; ++a) {
        BifAttribute at;
        if (BifReadAttribute(image, BifElementOffset(g.attributeTable, a, kBifAttributeSize), at) != BifStatus::Ok) {
            bad = true;
            break;
        }
        out.attributes.push_back(attributeOf(image, at, bad));
    }
    // One slot for each attribute, in attribute order. Row values are matched to attributes by
    // position and not by id, so this order must be kept wherever a row is built.
    Row defaults;
    for (const auto& a : out.attributes) defaults.values.push_back(a.initial);
    if (g.cellCount > 0) {
        std::vector<std::vector<BifTableCell>> rows;
        if (BifReadTableRows(image, g, rows) != BifStatus::Ok) {
            bad = true;
            return out;
        }
        for (const auto& cells : rows) {
            // Each row starts as a copy of the defaults, and its cells then overwrite single
            // slots. With attribute ids 1, 2 and 5, a cell for id 5 lands in slot 2 and the other
            // two slots keep their defaults.
            Row row = defaults;
            for (const auto& cell : cells) {
                const int at = attributeIndex(out, cell.attributeId);
                // A cell that names an attribute the group does not have is passed over; it does
                // not count as damage.
                if (at < 0) continue;
                const Attribute& a = out.attributes[static_cast<std::size_t>(at)];
                // A cell can be instrumented on its own, and then it replaces the default with no
                // value.
                row.values[static_cast<std::size_t>(at)] =
                    valueOf(image, cell.value, a.type, cell.instrumented != 0, bad);
            }
            out.rows.push_back(std::move(row));
        }
    } else {
        // Without table cells the defaults may form the only row, but a row needs all its keys.
        // With keys 1 and 2 and a default for 1 alone, the group gets no rows; a group without
        // keys gets its one row.
        bool keysGiven = true;
        for (auto k : out.keys) {
            const int at = attributeIndex(out, k);
            keysGiven = keysGiven && at >= 0 && defaults.values[static_cast<std::size_t>(at)].has_value();
        }
        if (out.keys.empty() || keysGiven) out.rows.push_back(std::move(defaults));
    }
    return out;
}

// Fills out from the image's root downwards and returns false with a message on failure, in which
// case out may be partly filled. The component's id is not set here.
bool readBif(const std::string& path, Component& out, std::string& error) {
    BifStatus st = BifStatus::Ok;
    BifImageHandle image = BifOpenImage(path, &st);
    if (!image) {
        error = std::string("The compiled component cannot be read: ") + BifStatusText(st);
        return false;
    }
    BifRoot root;
    if ((st = BifReadRoot(*image, root)) != BifStatus::Ok) {
        error = std::string("The compiled component cannot be read: ") + BifStatusText(st);
        return false;
    }
    // Shared by all the reads below, so damage anywhere in the tree surfaces as one result at the
    // end.
    bool bad = false;
    out.name = requiredString(*image, root.name, bad);
    out.description = optionalString(*image, root.description, bad);
    out.pragma = optionalString(*image, root.pragma, bad);
    for (std::uint32_t i = 0; i < root.groupCount && !bad; ++i) {
        BifGroup g;
        if (BifReadGroup(*image, BifElementOffset(root.groupTable, i, kBifGroupSize), g) != BifStatus::Ok) {
            bad = true;
            break;
        }
        out.groups.push_back(groupOf(*image, g, bad));
    }
    if (bad) error = "The compiled component is damaged";
    return !bad;
}

// A listing that does not exist gives an empty result, because the first getline fails. Blank
// lines are dropped, and carriage returns are stripped since the file is opened in binary mode.
std::vector<std::string> listingLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

LoadedComponent loadComponentFromMif(const std::string& mifText, const std::string& workDir) {
    LoadedComponent out;
    const std::string base = workDir + "/install-" + std::to_string(::getpid()) + "-" +
                             std::to_string(runNumber.fetch_add(1));
    const std::string mif = base + ".mif";
    {
        // The enclosing block closes the stream, and so flushes its buffer, before the compiler
        // opens the file by name.
        std::ofstream f(mif, std::ios::binary | std::ios::trunc);
        f.write(mifText.data(), static_cast<std::streamsize>(mifText.size()));
        if (!f) {
            out.errors.push_back("The Service Provider cannot write its work file");
            std::remove(mif.c_str());
            return out;
        }
    }
    // A cache already made (by an engine in the same process) keeps its settings.
    MifSetPageSize(kPageSize);
    MifSetPageCacheSlots(kPageSlots);
    MifAllocPageCache();
    const int16_t result = MifCompileFile(mif.c_str(), nullptr);
    // Read whatever the result was, and before the clean-up below removes the file.
    out.errors = listingLines(base + ".err");
    if (result == kMifCompileWritten) {
        std::string error;
        out.ok = readBif(base + ".bif", out.component, error);
        // A successful load returns no messages, even if the compiler listed some. If the BIF
        // cannot be read, the reason is added after the listing.
        if (!out.ok) out.errors.push_back(error);
        else out.errors.clear();
    } else if (out.errors.empty()) {
        // Gives a failed compilation at least one message when the listing is missing or empty.
        out.errors.push_back(result == kMifCompileTextErrors ? "The MIF text has errors"
                                                             : "The MIF text cannot be compiled");
    }
    // Runs for each outcome after the text was written. Some of these files may not exist, so the
    // results of remove are ignored.
    for (const char* ext : {".mif", ".bif", ".err", ".tok"}) std::remove((base + ext).c_str());
    return out;
}

}  // namespace dmispd
