// Writing and reading the connection-list file.
#include "workbench/connection_file.h"

#include <cctype>
#include <climits>

#include "workbench/file_bytes.h"

namespace workbench {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kLinesPerRecord = 5;

// The file's lines without their line ends; a last line without an end counts too.
std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

}  // namespace

int leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string formatConnectionList(const std::vector<ConnectionListRecord>& records) {
    std::string out = "Count=" + std::to_string(static_cast<int>(records.size())) + kLineEnd;
    for (const ConnectionListRecord& r : records) {
        for (const std::string* field : {&r.target, &r.rpcType, &r.transport}) out += *field + kLineEnd;
        out += std::to_string(r.creationMethod) + kLineEnd;
        out += r.dataDirectory + kLineEnd;
    }
    return out;
}

ConnectionListContents parseConnectionList(std::string_view bytes) {
    ConnectionListContents contents;
    if (bytes.size() > kMaxConnectionFileBytes) {
        contents.fault = ConnectionFileFault::TooLarge;
        return contents;
    }
    const std::vector<std::string_view> lines = splitLines(bytes);
    const std::size_t equals = lines.empty() ? std::string_view::npos : lines[0].find('=');
    if (lines.empty() || lines[0].size() > kCountLineRoom || equals == std::string_view::npos) {
        contents.fault = ConnectionFileFault::NotAList;
        return contents;
    }
    contents.count = leadingDecimal(lines[0].substr(equals + 1));
    if (contents.count < 0) {
        contents.fault = ConnectionFileFault::NegativeCount;
        return contents;
    }
    const std::size_t after = lines.size() - 1;
    const std::size_t held = (after + kLinesPerRecord - 1) / kLinesPerRecord;
    const std::size_t wanted = static_cast<std::size_t>(contents.count);
    const std::size_t take = std::min(wanted, held);
    contents.completeRecords = std::min(wanted, after / kLinesPerRecord);
    if (contents.completeRecords < wanted) contents.fault = ConnectionFileFault::Truncated;
    const auto lineAt = [&](std::size_t index) {
        return index < lines.size() ? std::string(lines[index]) : std::string();
    };
    contents.records.reserve(take);
    for (std::size_t k = 0; k < take; ++k) {
        const std::size_t base = 1 + k * kLinesPerRecord;
        ConnectionListRecord r;
        r.target = lineAt(base);
        r.rpcType = lineAt(base + 1);
        r.transport = lineAt(base + 2);
        r.creationMethod = leadingDecimal(lineAt(base + 3));
        r.dataDirectory = lineAt(base + 4);
        contents.records.push_back(std::move(r));
    }
    return contents;
}

bool writeConnectionListFile(const std::string& path, const std::vector<ConnectionListRecord>& records,
                             std::string* reason) {
    return writeFileBytes(path, formatConnectionList(records), reason);
}

bool readConnectionListFile(const std::string& path, ConnectionListContents& contents) {
    const std::optional<std::string> bytes = readFileBytes(path, kMaxConnectionFileBytes);
    if (!bytes) return false;
    contents = parseConnectionList(*bytes);
    return true;
}

}  // namespace workbench
