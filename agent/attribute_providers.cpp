// Groups 4, 6 and 12 of the adapter's component, answered for the current row.
#include "agent/attribute_providers.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "agent/adapter_access.h"
#include "agent/agent_state.h"
#include "dmi/dmilink.h"
#include "drivers/dyovdmi.h"
#include "drivers/ovnic.h"

namespace agent {

namespace {

constexpr DmiErrorStatus kOutOfMemory = DMIERR_OUT_OF_MEMORY;
constexpr std::uint32_t kSpeed10Mbit = 100000;    // in units of 100 bit/s
constexpr std::uint32_t kSpeed100Mbit = 1000000;
constexpr std::int32_t kConnectorType = 5;
constexpr std::int32_t kInterfaceTypeNdis = 4;
// FormatVersionDigits fills the blanks around the point by counting back from the end, so the
// trailing spaces are part of the layout.
constexpr const char* kDriverVersionTemplate = "Driver Ver   .  ";
constexpr const char* kNdisVersionTemplate = "NDIS Ver   .  ";
constexpr const char* kNdisName = "Network Device Interface Specification";

// A record being filled; the value setters give the status of the whole answer.
class Answer {
public:
    // The caller's pointer stays null until finish() stores the record. If no record could be
    // made, status_ is forced to a nonzero value, so a missing record is not reported as success.
    Answer(DmiId id, DmiAttributeData** out) : out_(out)
    {
        *out_ = nullptr;
        DmiErrorStatus status = 0;
        record_ = NewDmiAttributeData(0, &status);
        status_ = record_ == nullptr ? (status != 0 ? status : kOutOfMemory) : 0;
        if (record_ != nullptr) record_->id = id;
    }
    // Must be checked before any setter, because the setters use record_ without testing it.
    bool ok() const { return record_ != nullptr; }

    DmiErrorStatus integer(std::int32_t v)
    {
        record_->data.type = DMI_DATATYPE_INTEGER;
        record_->data.value.integer = v;
        return finish(0);
    }
    // 32-bit counts of the driver widen without a sign.
    DmiErrorStatus counter64(std::uint64_t v)
    {
        record_->data.type = DMI_DATATYPE_COUNTER64;
        record_->data.value.counter64 = v;
        return finish(0);
    }
    // The string is made before the record is touched. If that fails, the record is released here
    // and the caller's pointer stays null, since finish() is not reached.
    DmiErrorStatus text(const std::string& t)
    {
        DmiErrorStatus status = 0;
        DmiString* s = NewDmiStringFromText(t.c_str(), 0, &status);
        if (s == nullptr) {
            ReleaseDmiAttributeData(record_, 0);
            record_ = nullptr;
            return status != 0 ? status : kOutOfMemory;
        }
        record_->data.type = DMI_DATATYPE_DISPLAYSTRING;
        record_->data.value.str = s;
        return finish(0);
    }
    // An attribute the group does not have: the record carries only its id.
    DmiErrorStatus notFound() { return finish(DMIERR_ATTRIBUTE_NOT_FOUND); }
    DmiErrorStatus failure() const { return status_; }

private:
    // Hands the record over whatever the status is, so notFound() returns both an error and a
    // record; the callback code releases it then. There is no destructor, so an Answer that ends
    // without a setter or notFound() would leave its record allocated.
    DmiErrorStatus finish(DmiErrorStatus status)
    {
        *out_ = record_;
        return status;
    }

    DmiAttributeData** out_;
    DmiAttributeData* record_ = nullptr;
    DmiErrorStatus status_ = 0;
};

// This and row() read the shared state without locking. They rely on the callback holding the
// adapter lock and having set currentRow and selected that row in the driver.
const drivers::DeviceHandle& driver() { return agentState().driver; }
std::uint8_t row() { return agentState().currentRow; }

// The unsigned word widens with zeros: 0xFFFFFFFF becomes 4294967295, not -1. An unanswered query
// counts as 0.
std::uint64_t oidCount(std::uint32_t oid) { return OidWord(QueryOid(driver(), oid)); }

// FormatMacAddress puts the text at the start of the buffer, over the request header, which is why
// it is read from offset 0 and not from the data offset. An unanswered query gives
// "00:00:00:00:00:00".
std::string macText(std::uint32_t oid)
{
    DriverRequest r = QueryOid(driver(), oid);
    FormatMacAddress(r);
    return RequestText(r, 0);
}

// Works on a copy of the template. A word of 0x040A turns "Driver Ver   .  " into "Driver Ver
// 4.0A".
std::string versionText(const char* versionTemplate, std::uint32_t oid)
{
    std::string text = versionTemplate;
    FormatVersionDigits(text, OidWord(QueryOid(driver(), oid)));
    return text;
}

// Only the two exact speeds have a code; another speed, or the zero of an unanswered query, gives
// 0.
std::int32_t dataRate()
{
    const std::uint32_t speed = OidWord(QueryOid(driver(), drivers::OID_GEN_LINK_SPEED));
    if (speed == kSpeed10Mbit) return 1;
    if (speed == kSpeed100Mbit) return 2;
    return 0;
}

// The answer replaces the request from byte 0, so the text starts there. After a failed call the
// buffer may still hold the request, so its content is not used.
std::string driverText()
{
    DriverRequest r = AllocDriverRequest(drivers::kDyovdmiDataAreaSize);
    r.buffer[4] = static_cast<std::uint8_t>(drivers::kDyovdmiDataAreaSize);
    SendDriverRequest(driver(), r, drivers::DYOVDMI_GET_DRIVER_TEXT);
    return r.result ? RequestText(r, 0) : std::string();
}

// Gives 0 when the row names no plain file, or when the file is missing, not a regular file or
// cannot be measured. The error_code overloads keep file system errors from being thrown through
// the callback.
std::int32_t driverFileSize()
{
    const std::string path = BuildDriverFilePath(agentState().table, row());
    if (path.empty()) return 0;
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error)) return 0;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

}  // namespace

DmiErrorStatus GetPortGroupAttribute(DmiId attributeId, DmiAttributeData** data)
{
    Answer a(attributeId, data);
    if (!a.ok()) return a.failure();
    switch (attributeId) {
    // Keys count from 1 and rows from 0, so row 0 answers 1.
    case 1: return a.integer(row() + 1);
    case 2: return a.text(macText(drivers::OID_802_3_PERMANENT_ADDRESS));
    case 3: return a.text(macText(drivers::OID_802_3_CURRENT_ADDRESS));
    case 4: return a.integer(kConnectorType);
    case 5: return a.integer(dataRate());
    case 6: return a.counter64(oidCount(drivers::OID_GEN_XMIT_OK));
    case 7: return a.counter64(0);
    case 8: return a.counter64(oidCount(drivers::OID_GEN_RCV_OK));
    case 9: return a.counter64(oidCount(drivers::OID_GEN_DIRECTED_BYTES_RCV));
    case 10: return a.counter64(oidCount(drivers::OID_GEN_XMIT_ERROR));
    case 11: return a.counter64(oidCount(drivers::OID_GEN_RCV_ERROR));
    case 12:
        // Both counts are already 64 bits wide when added, so the sum cannot wrap: 4000000000
        // twice gives 8000000000.
        return a.counter64(oidCount(drivers::OID_802_3_RCV_OVERRUN) +
                           oidCount(drivers::OID_802_3_XMIT_UNDERRUN));
    case 13: return a.counter64(oidCount(drivers::OID_GEN_RCV_CRC_ERROR));
    default: return a.notFound();
    }
}

DmiErrorStatus GetDriverGroupAttribute(DmiId attributeId, DmiAttributeData** data)
{
    Answer a(attributeId, data);
    if (!a.ok()) return a.failure();
    switch (attributeId) {
    case 1: return a.integer(row() + 1);
    case 2: return a.text(driverText());
    case 3: return a.text(versionText(kDriverVersionTemplate, drivers::OID_GEN_VENDOR_DRIVER_VERSION));
    // Unlike the address texts, this one is read where the driver left it, behind the request
    // header.
    case 4: return a.text(RequestText(QueryOid(driver(), drivers::OID_GEN_VENDOR_DESCRIPTION),
                                      drivers::kDyovdmiOidDataOffset));
    case 5: return a.integer(driverFileSize());
    case 6: return a.integer(kInterfaceTypeNdis);
    case 7: return a.text(versionText(kNdisVersionTemplate, drivers::OID_GEN_DRIVER_VERSION));
    case 8: return a.text(kNdisName);
    default: return a.notFound();
    }
}

DmiErrorStatus GetPortDriverAttribute(DmiId attributeId, DmiAttributeData** data)
{
    Answer a(attributeId, data);
    if (!a.ok()) return a.failure();
    switch (attributeId) {
    case 1: {
        const AdapterTable& table = agentState().table;
        // The bound is the array's size, not the table's count; a row outside the array answers
        // with an empty text.
        return a.text(row() < kMaxAdapters ? table.deviceVxDs[row()] : std::string());
    }
    case 2: return a.text(macText(drivers::OID_802_3_CURRENT_ADDRESS));
    default: return a.notFound();
    }
}

}  // namespace agent
