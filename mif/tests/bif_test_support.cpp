// The BIF tests' scratch folder, little-endian byte builders and full walk of a BIF through the
// readers.
#include "bif_test_support.h"

#include <unistd.h>

#include <atomic>

namespace {
// Gives the BIF tests a scratch folder, whole-file reads and writes, and a walk that gathers a
// BIF's records into plain nested structs. walkBif starts at the root record and follows the table
// offsets it holds to the paths and groups, and from each group on to its keys, attributes,
// enumerations and table rows. Each reader's status goes through fine, and the first one that does
// not pass is returned at once, with out filled up to that point. walkBifFile opens the image
// first and holds it through the walk.
std::atomic<int> scratchSerial{0};

bool fine(BifStatus s) { return s == BifStatus::Ok || s == BifStatus::Absent; }
}  // namespace

BifScratchDir::BifScratchDir() {
    // The process id keeps test processes that run side by side apart, and the serial does so for
    // the folders of one process: the first two end in -0 and -1.
    path_ = std::filesystem::temp_directory_path() /
            ("mifback-" + std::to_string(::getpid()) + "-" + std::to_string(scratchSerial++));
    // Process ids come round again, so a folder left by a run that did not reach the destructor
    // may have this name; a test must start from an empty one.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

BifScratchDir::~BifScratchDir() {
    std::error_code ignored;
    // The overload with an error code reports a failure without throwing; an exception leaving the
    // destructor would end the whole test program.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}


BifStatus walkBif(const BifImage& image, WalkedBif& out) {
    // The loops below append, so a reused out must first lose what an earlier walk left in it.
    out = WalkedBif{};
    if (BifStatus s_ = BifReadRoot(image, out.root); !fine(s_)) return s_;
    if (BifStatus s_ = BifReadString(image, out.root.name, out.name); !fine(s_)) return s_;
    if (BifStatus s_ = BifReadString(image, out.root.description, out.description); !fine(s_)) return s_;
    if (BifStatus s_ = BifReadString(image, out.root.pragma, out.pragma); !fine(s_)) return s_;
    for (std::uint32_t p = 0; p < out.root.pathCount; ++p) {
        BifPath path;
        if (BifStatus s_ = BifReadPath(image, BifElementOffset(out.root.pathTable, p, kBifPathSize), path); !fine(s_)) return s_;
        WalkedPath& w = out.paths.emplace_back();
        if (BifStatus s_ = BifReadString(image, path.name, w.name); !fine(s_)) return s_;
        for (std::uint32_t e = 0; e < path.environmentCount; ++e) {
            BifPathEnvironment env;
            if (BifStatus s_ = BifReadPathEnvironment(
                image, BifElementOffset(path.environments, e, kBifPathEnvironmentSize), env); !fine(s_)) return s_;
            std::string file;
            if (BifStatus s_ = BifReadString(image, env.value, file); !fine(s_)) return s_;
            w.environments.emplace_back(env.environmentId, file);
            // Offset 0 marks a direct environment; it is kept apart because an empty file name
            // alone would not show it.
            w.direct.push_back(env.value == 0);
        }
    }
    for (std::uint32_t g = 0; g < out.root.groupCount; ++g) {
        WalkedGroup& w = out.groups.emplace_back();
        if (BifStatus s_ = BifReadGroup(image, BifElementOffset(out.root.groupTable, g, kBifGroupSize), w.record); !fine(s_)) return s_;
        if (BifStatus s_ = BifReadString(image, w.record.name, w.name); !fine(s_)) return s_;
        if (BifStatus s_ = BifReadString(image, w.record.className, w.className); !fine(s_)) return s_;
        if (BifStatus s_ = BifReadString(image, w.record.description, w.description); !fine(s_)) return s_;
        if (BifStatus s_ = BifReadString(image, w.record.pragma, w.pragma); !fine(s_)) return s_;
        for (std::uint32_t k = 0; k < w.record.keyCount; ++k) {
            std::uint32_t id;
            if (BifStatus s_ = BifReadKeyId(image, BifElementOffset(w.record.keyList, k, kBifKeyIdSize), id); !fine(s_)) return s_;
            w.keys.push_back(id);
        }
        for (std::uint32_t a = 0; a < w.record.attributeCount; ++a) {
            WalkedAttribute& wa = w.attributes.emplace_back();
            if (BifStatus s_ = BifReadAttribute(
                image, BifElementOffset(w.record.attributeTable, a, kBifAttributeSize), wa.record); !fine(s_)) return s_;
            if (BifStatus s_ = BifReadString(image, wa.record.name, wa.name); !fine(s_)) return s_;
            if (BifStatus s_ = BifReadString(image, wa.record.description, wa.description); !fine(s_)) return s_;
            if (BifStatus s_ = BifReadString(image, wa.record.pragma, wa.pragma); !fine(s_)) return s_;
            for (std::uint32_t e = 0; e < wa.record.enumCount; ++e) {
                BifEnumEntry entry;
                if (BifStatus s_ = BifReadEnumEntry(
                    image, BifElementOffset(wa.record.enumTable, e, kBifEnumEntrySize), entry); !fine(s_)) return s_;
                std::string name;
                if (BifStatus s_ = BifReadString(image, entry.name, name); !fine(s_)) return s_;
                wa.enumeration.emplace_back(entry.value, name);
            }
            if (BifStatus s_ = BifReadValue(image, wa.record.value, wa.record.dataType,
                              wa.record.instrumented != 0, wa.value); !fine(s_)) return s_;
        }
        if (BifStatus s_ = BifReadTableRows(image, w.record, w.rows); !fine(s_)) return s_;
        // The cells' values can be read only now: a cell has just an attribute id, and its data
        // type comes from the attributes gathered above.
        for (const auto& row : w.rows) {
            auto& values = w.rowValues.emplace_back();
            for (const BifTableCell& cell : row) {
                // Stays 0 when no attribute of the group has the cell's id.
                std::uint32_t type = 0;
                for (const auto& wa : w.attributes)
                    if (wa.record.id == cell.attributeId) type = wa.record.dataType;
                // The slot is added before the read, even for an Absent value, so that
                // rowValues[r][c] stays in step with rows[r][c].
                if (BifStatus s_ = BifReadValue(image, cell.value, type, cell.instrumented != 0,
                                  values.emplace_back()); !fine(s_)) return s_;
            }
        }
    }
    return BifStatus::Ok;
}

BifStatus walkBifFile(const std::string& path, WalkedBif& out) {
    BifStatus status;
    BifImageHandle image = BifOpenImage(path, &status);
    // The status is looked at only when no image came back; out is then left as it was.
    if (!image) return status;
    return walkBif(*image, out);
}
