// BIF writer. Space is laid out by a free offset that only grows: an array is reserved before
// the data of its members is appended, and the records are filled in once their data is placed.
#include "bif_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "bif_bytes.h"
#include "platform/paths.h"

namespace {

class BifLayout {
public:
    BifLayout() : bytes_(kBifRootSize, 0) {
        // Header: version, the writer's byte order (little-endian), three widths of 4.
        const char version[] = "v1.0";
        for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(version[i]);
        bytes_[4] = 0;
        bytes_[5] = bytes_[6] = bytes_[7] = 4;
    }

    std::uint32_t freeOffset() const { return static_cast<std::uint32_t>(bytes_.size()); }

    void reserveCapacity(std::size_t size) { bytes_.reserve(size); }

    // Reserves count records of size bytes; returns the array's offset (0 when count is 0).
    std::uint32_t reserve(std::size_t count, std::uint32_t size) {
        if (count == 0) return 0;
        std::uint32_t offset = freeOffset();
        bytes_.resize(bytes_.size() + count * size, 0);
        return offset;
    }

    void putU32(std::uint32_t offset, std::uint32_t value) { bifPutU32(&bytes_[offset], value); }
    void putRecord(std::uint32_t offset, std::initializer_list<std::uint32_t> fields) {
        for (std::uint32_t field : fields) {
            putU32(offset, field);
            offset += 4;
        }
    }

    std::uint32_t appendU32(std::uint32_t value) {
        std::uint32_t offset = reserve(1, 4);
        putU32(offset, value);
        return offset;
    }
    std::uint32_t appendU64(std::uint64_t value) {
        std::uint32_t offset = reserve(1, 8);
        putU32(offset, static_cast<std::uint32_t>(value));
        putU32(offset + 4, static_cast<std::uint32_t>(value >> 32));
        return offset;
    }
    std::uint32_t appendBytes(const std::uint8_t* data, std::size_t size) {
        std::uint32_t offset = freeOffset();
        bytes_.insert(bytes_.end(), data, data + size);
        return offset;
    }
    std::uint32_t appendString(const std::string& text) {
        std::uint32_t offset = appendU32(static_cast<std::uint32_t>(text.size()));
        appendBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return offset;
    }
    std::uint32_t appendString(const std::optional<std::string>& text) {
        return text ? appendString(*text) : 0;
    }
    std::uint32_t appendValue(const MifValue& value) {
        struct Visitor {
            BifLayout& out;
            std::uint32_t operator()(std::uint32_t v) const { return out.appendU32(v); }
            std::uint32_t operator()(std::uint64_t v) const { return out.appendU64(v); }
            std::uint32_t operator()(const std::string& v) const { return out.appendString(v); }
            std::uint32_t operator()(const MifDateValue& v) const {
                return out.appendBytes(v.bytes.data(), v.bytes.size());
            }
        };
        return std::visit(Visitor{*this}, value);
    }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

class BifBuilder {
public:
    BifBuilder(const MifModel& model, const MifTextSource& texts) : model_(model), texts_(texts) {}

    std::vector<std::uint8_t> build() {
        out_.reserveCapacity(estimatedSize());
        const MifComponent& c = model_.component;
        std::uint32_t name = out_.appendString(c.name);
        std::uint32_t description = out_.appendString(text(c.description));
        std::uint32_t pragma = out_.appendString(text(c.pragma));
        auto [pathCount, pathTable] = writePaths();
        auto [groupCount, groupTable] = writeGroups();
        out_.putRecord(8, {0, name, description, pragma, pathCount, pathTable, groupCount,
                           groupTable, 0, 0});
        return out_.take();
    }

private:
    // A guess at the BIF's size, so that its bytes are not copied over and over while they grow
    // (only a capacity: a smaller or larger BIF comes out the same).
    std::size_t estimatedSize() const {
        constexpr std::size_t kTextGuess = 16;  // a string's length field and a few characters
        std::size_t size = kBifRootSize + 3 * kTextGuess;
        size += model_.paths().size() * (kBifPathSize + kTextGuess + 6 * (kBifPathEnvironmentSize + kTextGuess));
        for (const auto& [id, group] : model_.groupsById()) {
            size += kBifGroupSize + 4 * kTextGuess;
            const MifGroup& columns = group->columns();
            size += columns.keys.size() * kBifKeyIdSize;
            size += columns.attributes.size() * (kBifAttributeSize + 3 * kTextGuess);
        }
        for (const auto& table : model_.tables()) {
            size += table->cells.size() * (kBifTableCellSize + 8);
        }
        for (const auto& e : model_.enums()) {
            size += e->values.size() * (kBifEnumEntrySize + kTextGuess);
        }
        return size;
    }

    std::optional<std::string> text(std::uint32_t position) const {
        if (position == 0 || !texts_) return std::nullopt;
        return texts_(position);
    }

    std::pair<std::uint32_t, std::uint32_t> writePaths() {
        const auto& paths = model_.paths();
        std::uint32_t table = out_.reserve(paths.size(), kBifPathSize);
        std::uint32_t record = table;
        for (const auto& path : paths) {
            std::uint32_t name = out_.appendString(path->name);
            std::uint32_t count = path->environmentCount();
            std::uint32_t environments = out_.reserve(count, kBifPathEnvironmentSize);
            out_.putRecord(record, {name, count, environments});
            record += kBifPathSize;
            std::uint32_t entry = environments;
            for (const auto& environment : path->environments) {
                if (environment.id == 0) continue;
                std::uint32_t value =
                    environment.kind == 1 ? out_.appendString(environment.value) : 0;
                out_.putRecord(entry, {environment.id, value});
                entry += kBifPathEnvironmentSize;
            }
        }
        return {static_cast<std::uint32_t>(paths.size()), table};
    }

    std::pair<std::uint32_t, std::uint32_t> writeGroups() {
        const auto& groups = model_.groupsById();
        std::uint32_t table = out_.reserve(groups.size(), kBifGroupSize);
        std::uint32_t record = table;
        for (const auto& [id, group] : groups) {
            writeGroup(*group, record);
            record += kBifGroupSize;
        }
        return {static_cast<std::uint32_t>(groups.size()), table};
    }

    void writeGroup(const MifGroup& group, std::uint32_t record) {
        std::uint32_t name = out_.appendString(group.name);
        std::uint32_t className = out_.appendString(group.className);
        std::uint32_t description = out_.appendString(text(group.description));
        std::uint32_t pragma = out_.appendString(text(group.pragma));
        const MifGroup& columns = group.columns();
        std::uint32_t keyList = out_.reserve(columns.keys.size(), kBifKeyIdSize);
        for (std::size_t i = 0; i < columns.keys.size(); ++i)
            out_.putU32(keyList + static_cast<std::uint32_t>(i * kBifKeyIdSize), columns.keys[i]);
        std::uint32_t attributeTable = out_.reserve(columns.attributes.size(), kBifAttributeSize);
        std::uint32_t attributeRecord = attributeTable;
        for (const auto& [attributeId, attribute] : columns.attributes) {
            writeAttribute(*attribute, attributeRecord);
            attributeRecord += kBifAttributeSize;
        }
        std::uint32_t cellCount = 0;
        std::uint32_t cellList = 0;
        const MifTable* table = group.templ != nullptr ? model_.findTable(group.id) : nullptr;
        if (table != nullptr && !table->cells.empty()) {
            cellCount = static_cast<std::uint32_t>(table->cells.size());
            cellList = out_.reserve(table->cells.size(), kBifTableCellSize);
            std::uint32_t cellRecord = cellList;
            for (const MifTableCell& cell : table->cells) {
                out_.putRecord(cellRecord,
                               {cell.attributeId, cell.instrumented, out_.freeOffset()});
                out_.appendValue(cell.value);
                cellRecord += kBifTableCellSize;
            }
        }
        out_.putRecord(record, {group.id, name, className, description, pragma,
                                static_cast<std::uint32_t>(columns.keys.size()), keyList,
                                static_cast<std::uint32_t>(columns.attributes.size()),
                                attributeTable, cellCount, cellList});
    }

    void writeAttribute(const MifAttribute& attribute, std::uint32_t record) {
        std::uint32_t name = out_.appendString(attribute.name);
        std::uint32_t description = out_.appendString(text(attribute.description));
        std::uint32_t pragma = out_.appendString(text(attribute.pragma));
        std::uint32_t enumCount = 0;
        std::uint32_t enumTable = 0;
        if (const MifEnum* e = attribute.enumeration) {
            enumCount = static_cast<std::uint32_t>(e->values.size());
            enumTable = enumTable_(e);
        }
        std::uint32_t value = 0;
        if (!attribute.marked() && attribute.value) value = out_.appendValue(*attribute.value);
        std::uint32_t storage = attribute.storage < 0 ? 0 : static_cast<std::uint32_t>(attribute.storage);
        out_.putRecord(record, {name, description, pragma, attribute.access, storage,
                                attribute.type, enumCount, enumTable, attribute.size,
                                attribute.id, attribute.instrumented, value});
    }

    // One table per enumeration, written the first time an attribute uses it.
    std::uint32_t enumTable_(const MifEnum* e) {
        auto it = enumOffsets_.find(e);
        if (it != enumOffsets_.end()) return it->second;
        std::uint32_t table = out_.reserve(e->values.size(), kBifEnumEntrySize);
        std::uint32_t entry = table;
        for (const MifEnumValue& v : e->values) {
            std::uint32_t name = out_.appendString(v.text);
            out_.putRecord(entry, {static_cast<std::uint32_t>(v.value), name});
            entry += kBifEnumEntrySize;
        }
        enumOffsets_.emplace(e, table);
        return table;
    }

    const MifModel& model_;
    const MifTextSource& texts_;
    BifLayout out_;
    std::unordered_map<const MifEnum*, std::uint32_t> enumOffsets_;
};

std::atomic<unsigned> scratchCounter{0};

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> MifBuildBif(const MifModel& model, const MifTextSource& texts) {
    return BifBuilder(model, texts).build();
}

int MifStoreFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string target = platform::nativePath(path);
    std::string scratch;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        scratch = target + ".~" + std::to_string(::getpid()) + "-" +
                  std::to_string(scratchCounter.fetch_add(1));
        fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return 1;
    }
    if (fd < 0) return 1;
    bool ok = writeAll(fd, bytes);
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(scratch.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(scratch.c_str());
        return 1;
    }
    return 0;
}

int MifWriteBif(const std::string& path, const MifTextSource& texts) {
    std::vector<std::uint8_t> bytes = MifBuildBif(MifCurrentModel(), texts);
    if (bytes.size() > 0xFFFFFFFFu) return 1;  // offsets are 32 bits wide
    return MifStoreFileAtomically(path, bytes);
}
