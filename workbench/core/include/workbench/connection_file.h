// The connection-list file (.CON): text lines, each ending in CR LF.
//
//   line      content
//   1         "Count=" and the number of entries in decimal
//   2 + 5k    system (target) name of entry k
//   3 + 5k    RPC type of entry k
//   4 + 5k    transport of entry k
//   5 + 5k    internal-database creation method of entry k, decimal
//   6 + 5k    data directory of entry k (may be empty)
//
// Reading takes the count from the text after the first '=' (leading blanks and a sign allowed,
// digits up to the first other character, 0 when none; the word before it is not compared) and
// reads every other line whole, without its line end. A file written by this program never has
// a first line longer than 39 characters. Reading is bounded by what the file holds: it never
// makes more entries than the lines after the count can give (missing lines at the very end read
// as empty texts), and a damaged file is reported rather than half-trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workbench {

struct ConnectionListRecord {
    std::string target;
    std::string rpcType;
    std::string transport;
    int creationMethod = 0;
    std::string dataDirectory;
};

// What is wrong with a file that was read (None: nothing).
enum class ConnectionFileFault {
    None,
    NotAList,        // the first line is longer than 39 characters or has no '='
    NegativeCount,   // nothing is restored
    Truncated,       // the file ends before the last entry its count names; what it holds is read
    TooLarge,        // over kMaxConnectionFileBytes; nothing is read
};

inline constexpr std::size_t kCountLineRoom = 39;
inline constexpr std::size_t kMaxConnectionFileBytes = 1u << 20;

struct ConnectionListContents {
    std::vector<ConnectionListRecord> records;
    long long count = 0;  // as the first line says
    ConnectionFileFault fault = ConnectionFileFault::None;
    std::size_t completeRecords = 0;  // records whose five lines the file holds
};

// The file's bytes for the records, in order.
std::string formatConnectionList(const std::vector<ConnectionListRecord>& records);
ConnectionListContents parseConnectionList(std::string_view bytes);

// The decimal reading of the count and the method lines: atoi's rule, saturated at 32 bits.
int leadingDecimal(std::string_view text);

// Creates (or truncates) the file and writes it; false when it could not be created or written,
// with the system's reason in `reason` when given.
bool writeConnectionListFile(const std::string& path, const std::vector<ConnectionListRecord>& records,
                             std::string* reason = nullptr);
// False when the file cannot be opened; otherwise its contents (TooLarge for a file over the
// bound, read no further).
bool readConnectionListFile(const std::string& path, ConnectionListContents& contents);

}  // namespace workbench
