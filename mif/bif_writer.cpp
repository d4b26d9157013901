// BIF writer. Space is laid out by a free offset that only grows: an array is reserved before
// the data of its members is appended, and the records are filled in once their data is placed.
#include "bif_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "bif_bytes.h"
#include "file_reserve.h"
#include "platform/paths.h"

namespace {

// Takes finished bytes of the BIF: size bytes that belong at offset; false when they could not
// be stored.
using BifSink =
    std::function<bool(std::uint64_t offset, const std::uint8_t* data, std::size_t size)>;

// The BIF's bytes while they are laid out, all of them in memory, or, with a sink, only a head
// (everything up to the group table, filled in at the end) and a window of the bytes after the
// last flush. Appended bytes are written at once; a reserved array is zero-filled until its
// records are filled in. The buffers grow by doubling, so that space is taken without a call into
// the vector for each field.
class BifLayout {
public:
    // capacity: a guess at the whole BIF's size when there is no sink.
    BifLayout(std::size_t capacity, BifSink&& sink) : sink_(std::move(sink)) {
        if (sink_) capacity = kHeadCapacity;
        bytes_.resize(std::max<std::size_t>(capacity, kBifRootSize));  // zero-filled
        // Header: version, the writer's byte order (little-endian), three widths of 4.
        const char version[] = "v1.0";
        for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(version[i]);
        bytes_[4] = 0;
        bytes_[5] = bytes_[6] = bytes_[7] = 4;
        used_ = kBifRootSize;
    }

    std::uint32_t freeOffset() const { return static_cast<std::uint32_t>(used_); }

    // Takes size bytes at the free offset: their place for writing and their offset; none (and
    // offset 0) once the layout has failed. The place holds until the next call that takes space.
    std::uint8_t* appendSpace(std::size_t size, std::uint32_t& offset) {
        if (!ok_) return nullptr;
        if (used_ + size > 0xFFFFFFFFu) {
            ok_ = false;  // offsets are 32 bits wide: nothing more is placed
            return nullptr;
        }
        std::size_t end = used_ + size - windowStart_;
        if (end > bytes_.size()) bytes_.resize(std::max(bytes_.size() * 2, end));
        std::uint8_t* at = &bytes_[used_ - windowStart_];
        offset = static_cast<std::uint32_t>(used_);
        used_ += size;
        return at;
    }

    // Reserves count records of size bytes, zero-filled; returns the array's offset (0 when
    // count is 0).
    std::uint32_t reserve(std::size_t count, std::uint32_t size) {
        if (count == 0) return 0;
        std::uint32_t offset = 0;
        if (std::uint8_t* at = appendSpace(count * size, offset)) std::memset(at, 0, count * size);
        return offset;
    }

    void putU32(std::uint32_t offset, std::uint32_t value) {
        if (std::uint8_t* at = placeOf(offset, 4)) bifPutU32(at, value);
    }
    void putRecord(std::uint32_t offset, std::initializer_list<std::uint32_t> fields) {
        std::uint8_t* at = placeOf(offset, 4 * fields.size());
        if (at == nullptr) return;
        for (std::uint32_t field : fields) {
            bifPutU32(at, field);
            at += 4;
        }
    }

    std::uint32_t appendU32(std::uint32_t value) {
        std::uint32_t offset = 0;
        if (std::uint8_t* at = appendSpace(4, offset)) bifPutU32(at, value);
        return offset;
    }
    std::uint32_t appendU64(std::uint64_t value) {
        std::uint32_t offset = 0;
        if (std::uint8_t* at = appendSpace(8, offset)) {
            bifPutU32(at, static_cast<std::uint32_t>(value));
            bifPutU32(at + 4, static_cast<std::uint32_t>(value >> 32));
        }
        return offset;
    }
    std::uint32_t appendBytes(const std::uint8_t* data, std::size_t size) {
        std::uint32_t offset = 0;
        std::uint8_t* at = size == 0 ? nullptr : appendSpace(size, offset);
        if (at != nullptr) std::memcpy(at, data, size);
        if (size == 0) offset = freeOffset();
        return offset;
    }
    std::uint32_t appendBytes(std::string_view data) {
        return appendBytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    // A counted text: its length as a u32, then its characters.
    std::uint32_t appendString(std::string_view text) {
        std::uint32_t offset = 0;
        if (std::uint8_t* at = appendSpace(4 + text.size(), offset)) {
            bifPutU32(at, static_cast<std::uint32_t>(text.size()));
            if (!text.empty()) std::memcpy(at + 4, text.data(), text.size());
        }
        return offset;
    }
    std::uint32_t appendString(const std::string& text) {
        return appendString(std::string_view(text));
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

    // With a sink: the bytes so far stay in memory until finish(); later ones go to the sink in
    // flushes.
    void keepHead() {
        if (!sink_ || !head_.empty()) return;
        bytes_.resize(used_);
        head_ = std::move(bytes_);
        bytes_.resize(kWindowSize);
        windowStart_ = used_;
    }
    // With a sink: hands the window to it once it is full. Only bytes whose records are all
    // filled in may be flushed (between two groups).
    void flushIfFull() {
        if (sink_ && !head_.empty() && used_ - windowStart_ >= kWindowSize) flushWindow();
    }
    // Hands everything that is left to the sink; false when a write failed or the BIF outgrew
    // its 32-bit offsets.
    bool finish() {
        keepHead();
        flushWindow();
        if (!head_.empty() && ok_) ok_ = sink_(0, head_.data(), head_.size());
        return ok_;
    }

    // Without a sink: the whole BIF.
    std::vector<std::uint8_t> take() {
        bytes_.resize(used_ - windowStart_);
        return std::move(bytes_);
    }

private:
    static constexpr std::size_t kHeadCapacity = std::size_t{64} << 10;
    static constexpr std::size_t kWindowSize = std::size_t{1} << 20;

    // Where the size bytes at offset are held; none once the layout has failed.
    std::uint8_t* placeOf(std::uint32_t offset, std::size_t size) {
        if (!ok_ || size == 0) return nullptr;
        if (offset >= windowStart_) return &bytes_[offset - windowStart_];
        if (offset + size <= head_.size()) return &head_[offset];
        ok_ = false;  // bytes that were flushed already cannot change
        return nullptr;
    }

    void flushWindow() {
        if (!sink_ || head_.empty()) return;
        std::size_t size = used_ - windowStart_;
        if (ok_ && size != 0) ok_ = sink_(windowStart_, bytes_.data(), size);
        windowStart_ = used_;
    }

    BifSink sink_;
    std::vector<std::uint8_t> head_;   // offsets below windowStart_ (with a sink only)
    std::vector<std::uint8_t> bytes_;  // offsets from windowStart_ on
    std::size_t windowStart_ = 0;
    std::size_t used_ = 0;
    bool ok_ = true;
};

class BifBuilder {
public:
    // Without a sink the bytes are kept for take().
    BifBuilder(const MifModel& model, const MifTextSource& texts, BifSink sink = nullptr)
        : model_(model), texts_(texts), out_(sink ? 0 : estimatedSize(), std::move(sink)) {}

    // Lays the whole model out; false when the sink failed or the BIF outgrew 32-bit offsets.
    bool build() {
        const MifComponent& c = model_.component;
        std::uint32_t name = out_.appendString(c.name);
        std::uint32_t description = out_.appendString(text(c.description));
        std::uint32_t pragma = out_.appendString(text(c.pragma));
        auto [pathCount, pathTable] = writePaths();
        auto [groupCount, groupTable] = writeGroups();
        out_.putRecord(8, {0, name, description, pragma, pathCount, pathTable, groupCount,
                           groupTable, 0, 0});
        return out_.finish();
    }

    std::vector<std::uint8_t> take() { return out_.take(); }

private:
    // A guess at the BIF's size, so that its bytes are not copied over and over while they grow
    // (only a capacity: a smaller or larger BIF comes out the same).
    std::size_t estimatedSize() const {
        constexpr std::size_t kTextGuess = 16;  // a string's length field and a few characters
        std::size_t size = kBifRootSize + 3 * kTextGuess;
        size += model_.paths().size() * (kBifPathSize + kTextGuess + 6 * (kBifPathEnvironmentSize + kTextGuess));
        for (const auto& group : model_.groups()) {
            if (group->id == 0) continue;  // a template no table took is not written
            size += kBifGroupSize + 4 * kTextGuess;
            const MifGroup& columns = group->columns();
            size += columns.keys.size() * kBifKeyIdSize;
            size += columns.attributes.size() * (kBifAttributeSize + 3 * kTextGuess);
        }
        for (const auto& table : model_.tables()) {
            size += table->cells.size() * (kBifTableCellSize + 8) + table->bytes.size();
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
        const std::vector<const MifGroup*> groups = model_.groupsInIdOrder();
        std::uint32_t table = out_.reserve(groups.size(), kBifGroupSize);
        // The group records are filled in one by one as their groups are written; everything
        // after them is complete at the end of each group.
        out_.keepHead();
        std::uint32_t record = table;
        for (const MifGroup* group : groups) {
            writeGroup(*group, record);
            record += kBifGroupSize;
            out_.flushIfFull();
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
            cellList = writeCells(*table);
        }
        out_.putRecord(record, {group.id, name, className, description, pragma,
                                static_cast<std::uint32_t>(columns.keys.size()), keyList,
                                static_cast<std::uint32_t>(columns.attributes.size()),
                                attributeTable, cellCount, cellList});
    }

    // The bytes a cell's value takes in the BIF.
    static std::size_t cellValueSize(const MifTable& table, const MifCellValue& value) {
        switch (value.kind) {
            case MifCellValue::Kind::Number32: return 4;
            case MifCellValue::Kind::Number64: return 8;
            case MifCellValue::Kind::Text: return 4 + table.bytesOf(value).size();
            case MifCellValue::Kind::Date: return table.bytesOf(value).size();
        }
        return 0;
    }

    // Writes a cell's value at at; returns the place after it.
    static std::uint8_t* putCellValue(std::uint8_t* at, const MifTable& table,
                                      const MifCellValue& value) {
        switch (value.kind) {
            case MifCellValue::Kind::Number32:
                bifPutU32(at, value.low);
                return at + 4;
            case MifCellValue::Kind::Number64:
                bifPutU32(at, value.low);
                bifPutU32(at + 4, value.high);
                return at + 8;
            case MifCellValue::Kind::Text: {
                std::string_view text = table.bytesOf(value);
                bifPutU32(at, static_cast<std::uint32_t>(text.size()));
                std::memcpy(at + 4, text.data(), text.size());
                return at + 4 + text.size();
            }
            case MifCellValue::Kind::Date: {
                std::string_view date = table.bytesOf(value);
                std::memcpy(at, date.data(), date.size());
                return at + date.size();
            }
        }
        return at;
    }

    // The table's cell list and, after it, the cells' values in cell order, laid out in one
    // piece; returns the list's offset. The cells are read out of their compact store once.
    std::uint32_t writeCells(const MifTable& table) {
        cells_.assign(table.cells.begin(), table.cells.end());
        std::size_t listSize = cells_.size() * kBifTableCellSize;
        std::size_t size = listSize;
        for (const MifTableCell& cell : cells_) size += cellValueSize(table, cell.value);
        std::uint32_t list = 0;
        std::uint8_t* record = out_.appendSpace(size, list);
        if (record == nullptr) return list;
        std::uint8_t* value = record + listSize;
        std::uint32_t valueOffset = list + static_cast<std::uint32_t>(listSize);
        for (const MifTableCell& cell : cells_) {
            bifPutU32(record, cell.attributeId);
            bifPutU32(record + 4, cell.instrumented);
            bifPutU32(record + 8, valueOffset);
            record += kBifTableCellSize;
            std::uint8_t* next = putCellValue(value, table, cell.value);
            valueOffset += static_cast<std::uint32_t>(next - value);
            value = next;
        }
        return list;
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
    std::vector<MifTableCell> cells_;  // the cells of the table being written
};

std::atomic<unsigned> scratchCounter{0};

// A scratch file beside a target path, renamed over the target once complete; removed when it
// is not (so an older target stays whole).
class ScratchFile {
public:
    explicit ScratchFile(const std::string& path) : target_(platform::nativePath(path)) {
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            name_ = target_ + ".~" + std::to_string(::getpid()) + "-" +
                    std::to_string(scratchCounter.fetch_add(1));
            fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) return;
        }
    }
    ~ScratchFile() {
        if (fd_ >= 0) ::close(fd_);
        if (fd_ >= 0 || closed_) std::remove(name_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    bool writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
        reserve_.ahead(fd_, length_, offset + size);
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        length_ = std::max<std::uint64_t>(length_, offset + size);
        return true;
    }

    // Closes the file and renames it over the target; false (and the file removed) on failure.
    bool commit() {
        reserve_.release(fd_);
        bool ok = ::close(fd_) == 0;
        fd_ = -1;
        closed_ = true;
        if (ok) ok = std::rename(name_.c_str(), target_.c_str()) == 0;
        if (ok) closed_ = false;  // renamed: nothing left to remove
        return ok;
    }

private:
    std::string target_;
    std::string name_;
    int fd_ = -1;
    bool closed_ = false;  // closed but not renamed
    std::uint64_t length_ = 0;  // how far the writes reach
    MifFileReserve reserve_;
};

}  // namespace

std::vector<std::uint8_t> MifBuildBif(const MifModel& model, const MifTextSource& texts) {
    BifBuilder builder(model, texts);
    builder.build();
    return builder.take();
}

int MifStoreFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ScratchFile file(path);
    if (!file.isOpen()) return 1;
    bool ok = file.writeAt(0, bytes.data(), bytes.size());
    return ok && file.commit() ? 0 : 1;
}

// The BIF goes to the scratch file as it is laid out, so that it is never held whole in memory.
int MifWriteBif(const std::string& path, const MifTextSource& texts) {
    ScratchFile file(path);
    if (!file.isOpen()) return 1;
    BifSink sink = [&file](std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
        return file.writeAt(offset, data, size);
    };
    bool ok = BifBuilder(MifCurrentModel(), texts, sink).build();
    return ok && file.commit() ? 0 : 1;
}
