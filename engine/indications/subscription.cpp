// The indication subscription of a remote connection: a subscription row and a filter row in the
// Service Provider's standard groups on component 1, added at connect and deleted at disconnect.
//
// Both rows carry the same first four keys: 1 the RPC text ("DCE RPC", "ONC RPC"), 2 the
// transport, 3 this process's subscriber address, 4 the connection's id (the handle its
// indications come back with). The subscription row adds 5 and 6, the expiration warning date and
// the expiration date (both in the year 2999: the engine never renews), and 7 the failure
// threshold 1000; the filter row adds the keys 5 every component (0xFFFFFFFF) and 6 every class
// ("||"), and 7 every severity (0x3F). The connection's request block keeps both rows with their
// keys (subscription row first) for the deletes; their values go once they are added.
//
// Called on the thread that connects or destroys the connection.
#include <cstdlib>
#include <cstring>

#include "commands/dmi2_cmd_base.h"
#include "commands/dmi2_list_commands.h"
#include "commands/dmi2_row_commands.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "platform/paths.h"
#include "run/request_block.h"

namespace {

constexpr DmiId kSpComponent = 1;
constexpr std::uint32_t kFirst = 1;
constexpr std::uint32_t kNext = 2;
constexpr DmiErrorStatus kMoreData = 1;
constexpr DmiErrorStatus kGroupNotFound = 0x104;
constexpr const char* kSubscriptionClassPart = "DMTF|SP Indication Subscription|";
constexpr const char* kFilterClassPart = "DMTF|SPFilterInformation|";
constexpr const char* kExpirationWarningDate = "29991230000000.000000+000";
constexpr const char* kExpirationDate = "29991231000000.000000+000";
constexpr std::int32_t kFailureThreshold = 1000;
constexpr std::uint32_t kEveryComponent = 0xFFFFFFFFu;
constexpr const char* kEveryClass = "||";
constexpr std::int32_t kEverySeverity = 0x3F;
constexpr std::uint32_t kSubscriptionRow = 0;
constexpr std::uint32_t kFilterRow = 1;
constexpr std::uint32_t kSharedKeys = 4;
constexpr std::uint32_t kFilterKeys = 6;
constexpr std::uint32_t kRowValues = 7;

// Whether the string's bytes hold the text.
bool holdsText(const DmiString* s, const char* text)
{
    const std::size_t length = std::strlen(text);
    if (s == nullptr || s->body == nullptr || s->size < length) {
        return false;
    }
    for (std::size_t at = 0; at + length <= s->size; ++at) {
        if (std::memcmp(s->body + at, text, length) == 0) {
            return true;
        }
    }
    return false;
}

// The subscription and filter groups of component 1: ids and class strings (owned copies).
struct SpGroups {
    DmiId subscription = 0;
    DmiId filter = 0;
    DmiString* subscriptionClass = nullptr;
    DmiString* filterClass = nullptr;
    ~SpGroups()
    {
        DteFreeDmiString(subscriptionClass);
        DteFreeDmiString(filterClass);
    }
};

void noteGroup(const DmiGroupInfo& group, SpGroups& found)
{
    if (holdsText(group.className, kSubscriptionClassPart)) {
        found.subscription = group.id;
        DteFreeDmiString(found.subscriptionClass);
        found.subscriptionClass = nullptr;
        DteCopyDmiString(&found.subscriptionClass, group.className);
    } else if (holdsText(group.className, kFilterClassPart)) {
        found.filter = group.id;
        DteFreeDmiString(found.filterClass);
        found.filterClass = nullptr;
        DteCopyDmiString(&found.filterClass, group.className);
    }
}

// Lists the groups of component 1 (page by page while the SP has more); the list's status.
DmiErrorStatus listSpGroups(DmiHandle handle, SpGroups& found)
{
    DteRequestBlock block;
    block.target = handle;
    block.componentId = kSpComponent;
    block.requestMode = kFirst;
    Dmi2ListGroupsCmd list;
    for (;;) {
        list.Submit(&block);
        if (list.status != 0 && list.status != kMoreData) {
            return list.status;
        }
        for (std::uint32_t i = 0; i < list.Count(); ++i) {
            noteGroup(list.reply->list[i], found);
        }
        const DmiId after = block.requestMode == kNext ? block.groupId : 0;
        if (list.status != kMoreData || list.Count() == 0 || list.LastId() <= after) {
            return 0;
        }
        block.requestMode = kNext;
        block.groupId = list.LastId();
    }
}

void setText(DmiAttributeData& entry, DmiId id, DmiString* text)
{
    entry.id = id;
    entry.data.type = 8;
    entry.data.value.str = text;
}

void setInteger(DmiAttributeData& entry, DmiId id, std::int32_t value)
{
    entry.id = id;
    entry.data.type = 5;
    entry.data.value.integer = value;
}

// False when the date block cannot be made.
bool setDate(DmiAttributeData& entry, DmiId id, const char* text)
{
    auto* date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    entry.id = id;
    entry.data.type = 11;
    entry.data.value.date = date;
    if (date != nullptr) {
        std::memcpy(date->bytes, text, std::strlen(text));
    }
    return date != nullptr;
}

// The first `count` entries of a list, as a list of their own (not owned).
DmiAttributeValues firstOf(const DmiAttributeValues& list, std::uint32_t count) { return {count, list.list}; }

// A new list of room entries holding copies of the source's; null when out of memory.
DmiAttributeValues* copyInto(std::uint32_t room, const DmiAttributeValues& source)
{
    DmiAttributeValues* list = DteAllocAttributeValues(room);
    if (list != nullptr && DteCopyAttributeValues(list, &source) == 0) {
        DteFreeAttributeValues(list, 1);
        return nullptr;
    }
    return list;
}

// The six keys of the filter row (the first four are the subscription row's); null when out of
// memory.
DmiAttributeValues* makeKeys(const DteConnection& c, const char* rpcText, const DmiString* address)
{
    DmiAttributeValues* keys = DteAllocAttributeValues(kFilterKeys);
    if (keys == nullptr) {
        return nullptr;
    }
    DmiString* copy = nullptr;
    DteCopyDmiString(&copy, address);
    setText(keys->list[0], 1, DteNewDmiStringFromText(rpcText));
    setText(keys->list[1], 2, DteNewDmiStringFromText(c.transport.text()));
    setText(keys->list[2], 3, copy);
    setInteger(keys->list[3], 4, static_cast<std::int32_t>(c.id));
    setInteger(keys->list[4], 5, static_cast<std::int32_t>(kEveryComponent));
    setText(keys->list[5], 6, DteNewDmiStringFromText(kEveryClass));
    if (keys->list[0].data.value.str == nullptr || keys->list[1].data.value.str == nullptr || copy == nullptr ||
        keys->list[5].data.value.str == nullptr) {
        DteFreeAttributeValues(keys, 1);
        return nullptr;
    }
    return keys;
}

// Fills the two rows of the connection's request block (keys and values); false when out of
// memory.
bool makeRows(DmiMultiRowData& rows, const SpGroups& groups, const DmiAttributeValues& keys)
{
    DmiRowData& subscription = rows.list[kSubscriptionRow];
    DmiRowData& filter = rows.list[kFilterRow];
    subscription.compId = kSpComponent;
    subscription.groupId = groups.subscription;
    filter.compId = kSpComponent;
    filter.groupId = groups.filter;
    if (DteCopyDmiString(&subscription.className, groups.subscriptionClass) == 0 ||
        DteCopyDmiString(&filter.className, groups.filterClass) == 0) {
        return false;
    }
    const DmiAttributeValues shared = firstOf(keys, kSharedKeys);
    subscription.keyList = copyInto(kFilterKeys, shared);
    filter.keyList = copyInto(kFilterKeys, keys);
    subscription.values = copyInto(kRowValues, shared);
    filter.values = copyInto(kRowValues, keys);
    if (subscription.keyList == nullptr || filter.keyList == nullptr || subscription.values == nullptr ||
        filter.values == nullptr) {
        return false;
    }
    subscription.values->count = kRowValues;
    filter.values->count = kRowValues;
    setInteger(subscription.values->list[6], 7, kFailureThreshold);
    setInteger(filter.values->list[6], 7, kEverySeverity);
    return setDate(subscription.values->list[4], 5, kExpirationWarningDate) &&
           setDate(subscription.values->list[5], 6, kExpirationDate);
}

// Sends one row of the connection's request block with the command of the row family.
template <typename Command>
DmiErrorStatus sendRow(const DteConnection& c, DmiRowData& row)
{
    DmiMultiRowData one{1, &row};
    DteRequestBlock send;
    send.target = c.indicationRequest.target;
    send.rowData = &one;
    const Command command(&send, nullptr);
    return command.status;
}

void freeValues(DmiMultiRowData& rows)
{
    for (std::uint32_t i = 0; i < rows.count; ++i) {
        DteFreeAttributeValues(rows.list[i].values, 1);
        rows.list[i].values = nullptr;
    }
}

// The RPC text of the rows and the RPC type the subscriber address is asked for: "dce" and
// "onc" in any case; any other type as it was given.
struct RpcNames {
    const char* text;
    const char* type;
};

RpcNames rpcNamesOf(const char* rpcType)
{
    if (platform::equalsNoCase(rpcType, "dce")) {
        return {"DCE RPC", "dce"};
    }
    if (platform::equalsNoCase(rpcType, "onc")) {
        return {"ONC RPC", "onc"};
    }
    return {rpcType, rpcType};
}

DmiErrorStatus askSubscriberAddress(DteConnection& c, const char* rpcType)
{
    DmiString* type = DteNewDmiStringFromText(rpcType);
    if (type == nullptr) {
        return kDteMallocFailed;
    }
    DmiString* address = nullptr;
    const DmiErrorStatus status = GetSubscriberAddress(type, c.nodeAddress.transport, &address);
    DteFreeDmiString(type);
    if (status != 0) {
        DmiErrorStatus ignored = 0;
        ReleaseDmiString(address, GetDefaultMemoryContext(&ignored));
        return status;
    }
    if (c.subscriberAddress != nullptr) {
        DmiErrorStatus ignored = 0;
        ReleaseDmiString(c.subscriberAddress, GetDefaultMemoryContext(&ignored));
    }
    c.subscriberAddress = address;
    return address != nullptr ? 0 : kDteMallocFailed;
}

// The request block's rows, once the groups are known; 0 when made.
DteStatus prepareRows(DteConnection& c, const SpGroups& groups, const RpcNames& rpc)
{
    DmiAttributeValues* keys = makeKeys(c, rpc.text, c.subscriberAddress);
    DmiMultiRowData* rows = keys != nullptr ? DteAllocMultiRowData(2) : nullptr;
    const bool made = rows != nullptr && makeRows(*rows, groups, *keys);
    DteFreeAttributeValues(keys, 1);
    if (!made) {
        DteFreeMultiRowData(rows, 1);
        return kDteMallocFailed;
    }
    c.indicationRequest.rowData = rows;
    return 0;
}

}  // namespace

DteStatus DteSubscribeIndications(DteConnection& c)
{
    c.indicationRequest.target = c.dmiHandle.load();
    SpGroups groups;
    const DmiErrorStatus listed = listSpGroups(c.indicationRequest.target, groups);
    if (listed != 0) {
        return listed;
    }
    c.subscriptionGroupId = groups.subscription;
    c.filterGroupId = groups.filter;
    if (groups.subscription == 0 || groups.filter == 0) {
        // A subscription without its filter would bring nothing: neither row is added.
        return kGroupNotFound;
    }
    const RpcNames rpc = rpcNamesOf(c.rpcType.text());
    if (const DmiErrorStatus s = askSubscriberAddress(c, rpc.type); s != 0) {
        return s;
    }
    DteFreeRequestBlock(&c.indicationRequest, kDteFreeRowData);
    if (const DteStatus s = prepareRows(c, groups, rpc); s != 0) {
        return s;
    }
    DmiMultiRowData& rows = *c.indicationRequest.rowData;
    DmiErrorStatus status = sendRow<Dmi2AddRowCmd>(c, rows.list[kSubscriptionRow]);
    if (status == 0) {
        c.subscribed.store(1);
        status = sendRow<Dmi2AddRowCmd>(c, rows.list[kFilterRow]);
        if (status == 0) {
            c.filtered.store(1);
        }
    }
    freeValues(rows);
    if (c.subscribed.load() == 0) {
        DteFreeRequestBlock(&c.indicationRequest, kDteFreeRowData);
    }
    return status;
}

void DteUnsubscribeIndications(DteConnection& c)
{
    DmiMultiRowData* rows = c.indicationRequest.rowData;
    if ((c.filtered.load() == 0 && c.subscribed.load() == 0) || rows == nullptr || rows->count < 2) {
        return;
    }
    if (c.filtered.load() != 0) {
        sendRow<Dmi2DeleteRowCmd>(c, rows->list[kFilterRow]);
    }
    if (c.subscribed.load() != 0) {
        sendRow<Dmi2DeleteRowCmd>(c, rows->list[kSubscriptionRow]);
    }
}
