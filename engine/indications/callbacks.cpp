// The eight indication callbacks: each checks its sender, takes its busy flag, writes its Event
// Monitor lines, and those for components and groups then act on the connections the indication
// is for (see indication_holds.h): a rescan of the browse cache, or the removal of what was
// deleted, and the browser update (database 0, the Service Provider's).
//
// A deletion takes its records out of the cache at once and again once a scan that ran meanwhile
// has ended, with a rescan between: a scan that listed the component or group before the
// Service Provider deleted it may put it back, or may have failed on it (the Service Provider no
// longer knows it), so the rescan lists what that scan left out.
#include "engine/dte_indications.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <utility>
#include <new>

#include "browse/cache_records.h"
#include "browse/scan_control.h"
#include "connections/connection.h"
#include "connections/notify_channel.h"
#include "indications/event_lines.h"
#include "indications/indication_holds.h"
#include "platform/thread.h"
#include "platform/timing.h"

namespace {

constexpr std::uint16_t kSpDatabase = 0;

enum Callback { kEvent, kComponentAdded, kComponentDeleted, kLanguageAdded, kLanguageDeleted, kGroupAdded,
                kGroupDeleted, kSubscriptionNotice, kCallbackCount };

std::array<std::atomic<std::uint16_t>, kCallbackCount>& busyFlags()
{
    static std::array<std::atomic<std::uint16_t>, kCallbackCount> flags{};
    return flags;
}

// A callback's busy flag, held for its whole run: while another run holds it, pauses that grow
// per try; the test and the set are one step.
class BusyHold {
public:
    explicit BusyHold(Callback callback) : flag_(busyFlags()[callback])
    {
        const platform::TimingProfile& t = platform::timing();
        std::uint32_t pauseMs = t.indicationBaseMs;
        while (flag_.exchange(1) != 0) {
            platform::pause(pauseMs);
            pauseMs += t.indicationStepMs;
        }
    }
    ~BusyHold() { flag_.store(0); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    std::atomic<std::uint16_t>& flag_;
};

// The language callbacks: the banner, the sender, the component and the language.
void languageCallback(Callback callback, const char* title, DmiUnsigned handle, const DmiNodeAddress* sender,
                      const char* which, DmiId componentId, const char* languageTitle, const DmiString* language)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return;
    }
    const BusyHold busy(callback);
    try {
        DteEventLines out;
        out.banner(title);
        out.sender(handle, sender);
        out.line("Component Information:");
        out.line({which}, componentId);
        out.line(languageTitle);
        out.string("    ", language);
    } catch (const std::bad_alloc&) {
    }
}

// Each title, then its string's block.
void titledStrings(DteEventLines& out, std::initializer_list<std::pair<const char*, const DmiString*>> strings)
{
    for (const auto& [title, text] : strings) {
        out.line(title);
        out.string("    ", text);
    }
}

void componentAddedLines(DteEventLines& out, DmiUnsigned handle, const DmiNodeAddress* sender,
                         const DmiComponentInfo& info)
{
    out.sender(handle, sender);
    out.line("Component Information:");
    out.line({"  New Component Id: "}, info.id);
    titledStrings(out, {{"  Component Name:", info.name},
                        {"  Component Pragma:", info.pragma},
                        {"  Component Description:", info.description}});
    out.line(info.exactMatch != 0 ? "  exactMatch is TRUE" : "  exactMatch is FALSE");
}

void groupAddedLines(DteEventLines& out, DmiUnsigned handle, const DmiNodeAddress* sender, DmiId componentId,
                     const DmiGroupInfo& info)
{
    out.banner("Group added indication received...");
    out.sender(handle, sender);
    out.line("Component Information:");
    out.line({"  Group added to Component Id: "}, componentId);
    out.line("Group Information:");
    out.line({"  Group Id: "}, info.id);
    titledStrings(out, {{"  Group Name:", info.name},
                        {"  Group Pragma:", info.pragma},
                        {"  Group Class:", info.className},
                        {"  Group Description:", info.description}});
    out.line("  Group Key List:");
    if (info.keyList != nullptr && info.keyList->list != nullptr && info.keyList->count != 0) {
        out.line({"    Key Count: "}, info.keyList->count);
        for (std::uint32_t i = 0; i < info.keyList->count; ++i) {
            out.format("    Key #%u Id: %s", i + 1, DteHexAndDecimal(info.keyList->list[i]).c_str());
        }
    } else {
        out.line("    None");
    }
    out.blank();
}

// Per connection: a rescan of its browse cache, then the post (when there is one).
template <typename Post>
void rescanEach(DmiUnsigned handle, Post post)
{
    const DteIndicationHolds holds(handle);
    for (DteConnection* c : holds.connections()) {
        DteRescanBrowseCache(c);
        post(*c);
    }
}

// Per connection: takes the records out of its browse cache, rescans, takes them out again.
template <typename Remove, typename Post>
void removeEach(DmiUnsigned handle, Remove remove, Post post, bool postBeforeRescan)
{
    const DteIndicationHolds holds(handle);
    for (DteConnection* c : holds.connections()) {
        remove(c->browseCache.load());
        if (postBeforeRescan) {
            post(*c);
        }
        DteRescanBrowseCache(c);
        remove(c->browseCache.load());
        if (!postBeforeRescan) {
            post(*c);
        }
    }
}

}  // namespace

DmiErrorStatus DteOnDeliverEvent(DmiUnsigned handle, DmiNodeAddress* sender, DmiString* language, DmiId componentId,
                                 DmiDate* timeStamp, DmiMultiRowData* rowData)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return 0;
    }
    const BusyHold busy(kEvent);
    try {
        DteEventLines out;
        out.banner("Generic Event Indication Received...");
        out.sender(handle, sender);
        out.string("  ", language);
        out.line({"  Sending Component Id: "}, componentId);
        if (timeStamp != nullptr) {
            out.line({"  Event occured at: ", DteDateText(*timeStamp)});
        }
        if (rowData != nullptr) {
            out.line({"  Rows in Event data: "}, rowData->count);
            for (std::uint32_t i = 0; rowData->list != nullptr && i < rowData->count; ++i) {
                out.row(rowData->list[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        // No memory for the lines: the rest of the account is lost.
    }
    return 0;
}

DmiErrorStatus DteOnComponentAdded(DmiUnsigned handle, DmiNodeAddress* sender, DmiComponentInfo* info)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return 0;
    }
    const BusyHold busy(kComponentAdded);
    DteEventLines out;
    try {
        out.banner("Component added indication received...");
        if (sender != nullptr && info != nullptr) {
            componentAddedLines(out, handle, sender, *info);
        } else {
            out.line("Unable to log information due to NULL input pointer");
        }
    } catch (const std::bad_alloc&) {
        out.line("Unable to log information due to memory allocation failure");
    }
    out.blank();
    out.flush();  // the account comes before the rescan, as in the other callbacks
    rescanEach(handle, [info](DteConnection& c) {
        if (info != nullptr) {
            DtePostComponentAdded(&c, kSpDatabase, info->id);
        }
    });
    return 0;
}

DmiErrorStatus DteOnComponentDeleted(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return 0;
    }
    const BusyHold busy(kComponentDeleted);
    try {
        DteEventLines out;
        out.banner("Component deleted indication received...");
        out.sender(handle, sender);
        out.line("Component Information:");
        out.line({"  Deleted Component Id: "}, componentId);
        out.blank();
    } catch (const std::bad_alloc&) {
    }
    removeEach(
        handle, [componentId](DteHandle cache) { DteCacheRemoveComponent(cache, componentId); },
        [componentId](DteConnection& c) { DtePostComponentRemoved(&c, kSpDatabase, componentId); }, true);
    return 0;
}

DmiErrorStatus DteOnLanguageAdded(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId, DmiString* language)
{
    languageCallback(kLanguageAdded, "Language added indication received...", handle, sender,
                     "  Language added to Component Id: ", componentId, "  New Language:", language);
    return 0;
}

DmiErrorStatus DteOnLanguageDeleted(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId,
                                    DmiString* language)
{
    languageCallback(kLanguageDeleted, "Language deleted indication received...", handle, sender,
                     "  Language deleted from Component Id: ", componentId, "  Language:", language);
    return 0;
}

DmiErrorStatus DteOnGroupAdded(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId, DmiGroupInfo* info)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return 0;
    }
    const BusyHold busy(kGroupAdded);
    try {
        DteEventLines out;
        if (info != nullptr) {
            groupAddedLines(out, handle, sender, componentId, *info);
        } else {
            out.line("NULL info pointer to AddGroup indication handler");
        }
        out.blank();
    } catch (const std::bad_alloc&) {
    }
    rescanEach(handle, [info, componentId](DteConnection& c) {
        if (info != nullptr) {
            DtePostGroupAdded(&c, kSpDatabase, componentId, info->id);
        }
    });
    return 0;
}

DmiErrorStatus DteOnGroupDeleted(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId, DmiId groupId)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return 0;
    }
    const BusyHold busy(kGroupDeleted);
    try {
        DteEventLines out;
        out.banner("Group deleted indication received...");
        out.sender(handle, sender);
        out.line("Component Information:");
        out.line({"  Group Deleted From Component Id: "}, componentId);
        out.line({"  Group Deleted Id: "}, groupId);
        out.blank();
    } catch (const std::bad_alloc&) {
    }
    removeEach(
        handle, [componentId, groupId](DteHandle cache) { DteCacheRemoveGroup(cache, componentId, groupId); },
        [componentId, groupId](DteConnection& c) { DtePostGroupDeleted(&c, kSpDatabase, componentId, groupId); },
        false);
    return 0;
}

DmiErrorStatus DteOnSubscriptionNotice(DmiUnsigned handle, DmiNodeAddress* sender, std::uint8_t expired,
                                       DmiRowData* rowData)
{
    if (!DteIndicationSenderAccepted(handle)) {
        return 0;
    }
    const BusyHold busy(kSubscriptionNotice);
    try {
        DteEventLines out;
        out.banner("Subscription Notice indication received...");
        out.line(expired != 0 ? "The following indication subscription has expired"
                              : "The following indication subscription is about to expire");
        out.sender(handle, sender);
        if (rowData != nullptr) {
            out.row(*rowData);
        }
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
