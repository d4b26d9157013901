// The component-interface entry points. Every one counts itself in flight while it runs, so
// that shut-down can wait for the last of them before it closes the driver.
#include "agent/ci_callbacks.h"

#include <limits>
#include <mutex>
#include <optional>

#include "agent/adapter_access.h"
#include "agent/agent_state.h"
#include "agent/attribute_providers.h"
#include "dmi/dmilink.h"

namespace agent {

namespace {

class InFlight {
public:
    InFlight() { agentState().callbacksInFlight.fetch_add(1); }
    ~InFlight()
    {
        std::atomic<int>& n = agentState().callbacksInFlight;
        n.fetch_sub(1);
        n.notify_all();
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// The first key's value as a whole number; none when there is no key list or it is not a number.
std::optional<std::int64_t> firstKey(const DmiAttributeValues* keyList)
{
    if (keyList == nullptr || keyList->count == 0 || keyList->list == nullptr) return std::nullopt;
    const DmiDataUnion& d = keyList->list[0].data;
    switch (d.type) {
    case DMI_DATATYPE_INTEGER: return d.value.integer;
    case DMI_DATATYPE_COUNTER: return d.value.counter;
    case DMI_DATATYPE_GAUGE: return d.value.gauge;
    case DMI_DATATYPE_INTEGER64: return d.value.integer64;
    case DMI_DATATYPE_COUNTER64:
        if (d.value.counter64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::numeric_limits<std::int64_t>::max();
        }
        return static_cast<std::int64_t>(d.value.counter64);
    default: return std::numeric_limits<std::int64_t>::min();  // no row has such a key
    }
}

// Selects the row and answers the attribute; the caller holds the adapter lock.
DmiErrorStatus answer(std::uint8_t row, DmiId groupId, DmiId attribId, bool next, DmiAttributeData** data)
{
    AgentState& s = agentState();
    s.currentRow = row;
    SelectAdapter(s.driver, row);
    DmiErrorStatus status = DMIERR_ATTRIBUTE_NOT_FOUND;
    switch (groupId) {
    case kPortGroup: status = GetPortGroupAttribute(attribId, data); break;
    case kDriverGroup: status = GetDriverGroupAttribute(attribId, data); break;
    case kPortDriverGroup:
        // The port-driver group has one row: there is none after it.
        status = next ? DmiErrorStatus{DMIERR_ROW_NOT_FOUND} : GetPortDriverAttribute(attribId, data);
        break;
    default: break;
    }
    // Data goes back only with success.
    if (status != 0 && *data != nullptr) {
        ReleaseDmiAttributeData(*data, 0);
        *data = nullptr;
    }
    return status;
}

}  // namespace

DmiErrorStatus CiGetAttribute(DmiId, DmiId groupId, DmiId attribId, DmiString*,
                              DmiAttributeValues* keyList, DmiAttributeData** data)
{
    InFlight inFlight;
    if (data == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    *data = nullptr;
    AgentState& s = agentState();
    std::lock_guard lock(s.adapterLock);
    if (s.table.count == 0 || !s.driver) return DMIERR_ROW_NOT_FOUND;
    std::int64_t row = 0;
    if (const std::optional<std::int64_t> key = firstKey(keyList)) {
        if (*key <= 0 || *key > s.table.count) return DMIERR_ROW_NOT_FOUND;
        row = *key - 1;
    }
    return answer(static_cast<std::uint8_t>(row), groupId, attribId, false, data);
}

DmiErrorStatus CiGetNextAttribute(DmiId, DmiId groupId, DmiId attribId, DmiString*,
                                  DmiAttributeValues* keyList, DmiAttributeData** data)
{
    InFlight inFlight;
    if (data == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    *data = nullptr;
    AgentState& s = agentState();
    std::lock_guard lock(s.adapterLock);
    if (s.table.count == 0 || !s.driver) return DMIERR_ROW_NOT_FOUND;
    const std::optional<std::int64_t> key = firstKey(keyList);
    // The row after key k is row k (0-based).
    if (!key || *key < 0 || *key >= s.table.count) return DMIERR_ROW_NOT_FOUND;
    return answer(static_cast<std::uint8_t>(*key), groupId, attribId, true, data);
}

DmiErrorStatus CiReserveAttribute(DmiId, DmiId, DmiId, DmiAttributeValues*, DmiDataUnion*)
{
    InFlight inFlight;
    return 0;
}

DmiErrorStatus CiReleaseAttribute(DmiId, DmiId, DmiId, DmiAttributeValues*, DmiDataUnion*)
{
    InFlight inFlight;
    return 0;
}

DmiErrorStatus CiSetAttribute(DmiId, DmiId, DmiId, DmiString*, DmiAttributeValues*, DmiDataUnion*)
{
    InFlight inFlight;
    return DMIERR_ILLEGAL_TO_SET;
}

DmiErrorStatus CiAddRow(DmiRowData*)
{
    InFlight inFlight;
    return 0;
}

DmiErrorStatus CiDeleteRow(DmiRowData*)
{
    InFlight inFlight;
    return 0;
}

bool IsCallbackBusy() { return agentState().callbacksInFlight.load() != 0; }

void WaitForCallbacksToDrain()
{
    std::atomic<int>& n = agentState().callbacksInFlight;
    for (int seen = n.load(); seen != 0; seen = n.load()) n.wait(seen);
}

}  // namespace agent
