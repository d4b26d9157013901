// The requests of the `dyovdmi` driver and the texts made from their answers.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "agent/adapter_access.h"
#include "drivers/dyovdmi.h"
#include "drivers/sim_host.h"
#include "platform/paths.h"
#include "platform/windows_folder.h"

namespace agent {

namespace {

// Added to each buffer beyond the size asked for. The list requests subtract it first, so their
// buffers come out at exactly kDyovdmiListRequestSize.
constexpr std::uint32_t kRequestSlack = 11;

// Stores the low byte first on any host: 0x01020304 becomes 04 03 02 01. There is no bounds check,
// so the four bytes from at must lie inside the buffer.
void put32(DriverRequest& r, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i) r.buffer[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A name that stays inside the folder it is looked for in.
bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // The colon is refused as well as separators, so a name such as "c:a.vxd" does not pass.
    return std::none_of(name.begin(), name.end(), [](char c) { return platform::isSeparator(c) || c == ':'; });
}

}  // namespace

DriverRequest AllocDriverRequest(std::uint32_t n)
{
    DriverRequest r;
    r.size = n + kRequestSlack;
    r.buffer.assign(r.size, 0);
    return r;
}

bool OpenInstrumentationDriver(drivers::DeviceHandle& driver, AdapterTable& table, std::string* cause)
{
    if (cause != nullptr) cause->clear();
    std::uint32_t lastError = 0;
    driver = drivers::openDyovdmiDevice(drivers::kDyovdmiDeviceName, lastError);
    if (!driver) {
        if (lastError == drivers::kErrorNotSupported) drivers::deleteDevice(drivers::kDyovdmiDeviceName);
        if (lastError == drivers::kErrorInvalidData && cause != nullptr) drivers::currentSimHost(*cause);
        return false;
    }
    SendAdapterList(driver, table);
    return true;
}

void SendAdapterList(const drivers::DeviceHandle& driver, AdapterTable& table)
{
    DriverRequest r = AllocDriverRequest(drivers::kDyovdmiListRequestSize - kRequestSlack);
    // Byte 0 is the count and the key numbers follow: three adapters give 3, 0, 1, 2.
    r.buffer[0] = table.count;
    for (std::size_t i = 0; i < table.count; ++i) r.buffer[1 + i] = table.keyNumbers[i];
    SendDriverRequest(driver, r, drivers::DYOVDMI_SET_ADAPTER_LIST);
    // The driver may serve fewer adapters than the table lists, never more than it holds.
    if (r.buffer[0] < table.count) table.count = r.buffer[0];
}

bool SelectAdapter(const drivers::DeviceHandle& driver, std::uint8_t row)
{
    DriverRequest r = AllocDriverRequest(drivers::kDyovdmiListRequestSize - kRequestSlack);
    r.buffer[0] = row;
    SendDriverRequest(driver, r, drivers::DYOVDMI_SELECT_ADAPTER);
    return r.result;
}

void SendDriverRequest(const drivers::DeviceHandle& driver, DriverRequest& request, std::uint32_t code)
{
    std::uint32_t returned = 0;
    const std::span<std::uint8_t> bytes(request.buffer.data(), request.buffer.size());
    request.result = drivers::deviceIoControl(driver, code, bytes, bytes, returned);
}

// The OID goes at byte 0 and the data length at byte 4, with the answer's data behind them. The
// query concerns the adapter chosen by the last SelectAdapter, so the selection must come first.
DriverRequest QueryOid(const drivers::DeviceHandle& driver, std::uint32_t oid)
{
    DriverRequest r = AllocDriverRequest(drivers::kDyovdmiDataAreaSize);
    put32(r, 0, oid);
    put32(r, 4, drivers::kDyovdmiDataAreaSize);
    SendDriverRequest(driver, r, drivers::DYOVDMI_QUERY_OID);
    if (!r.result) {
        // An unanswered query reads as zero data.
        std::fill(r.buffer.begin() + drivers::kDyovdmiOidDataOffset, r.buffer.end(), std::uint8_t{0});
    }
    return r;
}

std::uint32_t OidWord(const DriverRequest& request)
{
    constexpr std::size_t at = drivers::kDyovdmiOidDataOffset;
    if (request.buffer.size() < at + 4) return 0;
    const std::uint8_t* b = request.buffer.data() + at;
    // Assembles the low byte first: 40 42 0F 00 gives 0x000F4240, or 1000000. The top byte is made
    // unsigned before its shift, as it would otherwise be promoted to int and could reach the sign
    // bit.
    return static_cast<std::uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::string RequestText(const DriverRequest& request, std::size_t offset)
{
    if (offset >= request.buffer.size()) return {};
    const auto begin = request.buffer.begin() + static_cast<std::ptrdiff_t>(offset);
    // Without a NUL the text runs to the end of the buffer.
    const auto end = std::find(begin, request.buffer.end(), std::uint8_t{0});
    return std::string(begin, end);
}

char HexDigit(unsigned nibble)
{
    // The mask lets callers pass a whole byte or shifted word: 0x2A gives 'A'.
    nibble &= 0xF;
    return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + (nibble - 10));
}

void FormatMacAddress(DriverRequest& request)
{
    constexpr std::size_t at = drivers::kDyovdmiOidDataOffset;
    constexpr std::size_t textLength = 17;
    // Needs room both for the six address bytes and for 17 characters with their NUL; a shorter
    // buffer is left unchanged.
    if (request.buffer.size() < std::max(at + 6, textLength + 1)) return;
    // The text overwrites the address it is made from: take the bytes first.
    std::array<std::uint8_t, 6> mac{};
    std::memcpy(mac.data(), request.buffer.data() + at, mac.size());
    std::size_t out = 0;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0) request.buffer[out++] = ':';
        request.buffer[out++] = static_cast<std::uint8_t>(HexDigit(mac[i] >> 4));
        request.buffer[out++] = static_cast<std::uint8_t>(HexDigit(mac[i]));
    }
    request.buffer[out] = 0;
}

std::string BuildDriverFilePath(const AdapterTable& table, std::uint8_t row)
{
    // An empty path tells the caller that there is no file to look for.
    if (row >= table.count || row >= kMaxAdapters) return {};
    const std::string& name = table.deviceVxDs[row];
    if (!isPlainFileName(name)) return {};
    const std::optional<std::string> windows = platform::windowsFolder();
    const std::string system = windows ? platform::systemFolderIn(*windows) : std::string("/system");
    const std::string path = platform::joinPath(system, name);
    // The name's letter case may differ from the file's. Without a match the path is returned as
    // built, so a nonempty result does not prove that the file exists.
    return platform::findNoCase(path).value_or(path);
}

void FormatVersionDigits(std::string& versionTemplate, std::uint32_t value)
{
    const std::size_t length = versionTemplate.size();
    // The furthest write is five places from the end, so a shorter template is left alone.
    if (length < 5) return;
    versionTemplate[length - 1] = HexDigit(value);
    versionTemplate[length - 2] = HexDigit(value >> 4);
    versionTemplate[length - 4] = HexDigit(value >> 8);
    // A zero leading digit keeps the template's blank: 0x0400 reads " 4.00" and 0x1203 reads
    // "12.03". Bits above the low 16 are ignored.
    if (((value >> 12) & 0xF) != 0) versionTemplate[length - 5] = HexDigit(value >> 12);
}

}  // namespace agent
