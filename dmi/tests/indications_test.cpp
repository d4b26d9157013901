// Indications: database changes reach a local listener in order and unsolicited; a remote
// subscription over TCP gets what its filter lets through, its expiry notices, and nothing once
// its rows are gone; events and notices injected with dmictl arrive with their row data.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"
#include "dmi/wire.h"
#include "dmispd/indication.h"
#include "dmispd/model.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dmitest;

namespace {

struct Seen {
    std::uint32_t code = 0;
    DmiUnsigned handle = 0;
    DmiId comp = 0;
    std::string detail;  // what the indication carried beyond the component
    std::string rpc;     // the sender's RPC type
    std::uint32_t link = 0;  // the link the library said it came over
};

// Collects indications in order of arrival. The delivery thread appends under the mutex and
// notifies, while the test thread waits and copies.
struct Recorder {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Seen> seen;
};
// The callbacks are plain functions, so they reach the running fixture's recorder through this
// pointer. It must be set for as long as delivery runs.
Recorder* recorder = nullptr;

// Turns a value into text so that whole rows can be compared as strings. The two 64-bit types
// share a branch and print as unsigned; types without a case of their own are read through the
// 32-bit integer member.
std::string valueText(const DmiDataUnion& u) {
    switch (u.type) {
    case DMI_DATATYPE_DISPLAYSTRING: return textOf(u.value.str);
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: return std::to_string(u.value.counter64);
    // Keeps the 14 digits down to the second: 20000101000000.000000+000 gives 20000101000000. The
    // date is not null-terminated text, hence the explicit length.
    case DMI_DATATYPE_DATE: return u.value.date != nullptr ? std::string(u.value.date->bytes, 14) : "";
    default: return std::to_string(u.value.integer);
    }
}

// Keys are marked with the word key and plain values are not, as in "group 5 TEST|Alarm|001 key
// 1=7 2=overheated". A null list adds nothing, so a row without keys or values ends after its
// class name.
std::string rowText(const DmiRowData& r) {
    std::string t = "group " + std::to_string(r.groupId) + " " + textOf(r.className);
    for (std::uint32_t i = 0; r.keyList != nullptr && i < r.keyList->count; ++i)
        t += " key " + std::to_string(r.keyList->list[i].id) + "=" + valueText(r.keyList->list[i].data);
    for (std::uint32_t i = 0; r.values != nullptr && i < r.values->count; ++i)
        t += " " + std::to_string(r.values->list[i].id) + "=" + valueText(r.values->list[i].data);
    return t;
}

void record(std::uint32_t code, DmiUnsigned handle, DmiNodeAddress* sender, DmiId comp, std::string detail) {
    std::lock_guard lock(recorder->mutex);
    recorder->seen.push_back(
        {code, handle, comp, std::move(detail), sender != nullptr ? textOf(sender->rpc) : "", GetIndicationLink()});
    recorder->cv.notify_all();
}

// Puts the language first and then each row after a semicolon. An event without a language starts
// with <null>, the text that textOf gives for a null string.
DmiErrorStatus onEvent(DmiUnsigned h, DmiNodeAddress* s, DmiString* lang, DmiId comp, DmiDate*, DmiMultiRowData* rows) {
    std::string d = textOf(lang);
    for (std::uint32_t i = 0; rows != nullptr && i < rows->count; ++i) d += "; " + rowText(rows->list[i]);
    record(1, h, s, comp, d);
    return 0;
}
DmiErrorStatus onComponentAdded(DmiUnsigned h, DmiNodeAddress* s, DmiComponentInfo* info) {
    record(2, h, s, info != nullptr ? info->id : 0, info != nullptr ? textOf(info->name) : "");
    return 0;
}
DmiErrorStatus onComponentDeleted(DmiUnsigned h, DmiNodeAddress* s, DmiId comp) {
    record(3, h, s, comp, "");
    return 0;
}
DmiErrorStatus onLanguageAdded(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiString* l) {
    record(4, h, s, comp, textOf(l));
    return 0;
}
DmiErrorStatus onLanguageDeleted(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiString* l) {
    record(5, h, s, comp, textOf(l));
    return 0;
}
// Joins id and class with a space, so group 7 of class SIGNAL|Extra|001 would be recorded as "7
// SIGNAL|Extra|001".
DmiErrorStatus onGroupAdded(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiGroupInfo* info) {
    record(6, h, s, comp, info != nullptr ? std::to_string(info->id) + " " + textOf(info->className) : "");
    return 0;
}
DmiErrorStatus onGroupDeleted(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiId group) {
    record(7, h, s, comp, std::to_string(group));
    return 0;
}
// A notice concerns a subscription row and not a component, so 0 is recorded as the component. The
// same callback serves warnings and expirations, and the first word of the detail keeps them
// apart.
DmiErrorStatus onNotice(DmiUnsigned h, DmiNodeAddress* s, uint8_t expired, DmiRowData* row) {
    record(8, h, s, 0, std::string(expired ? "expired; " : "warning; ") + (row != nullptr ? rowText(*row) : ""));
    return 0;
}

// Adds a recording listener to the SP fixture. The callbacks feed recorder_, the tests read it
// back by handle through waitFor, and control and event push commands into the SP over a separate
// raw connection.
class Indications : public SpTest {
protected:
    void SetUp() override {
        // Set before the base class prepares the SP, since a later change would come too late; the
        // expiry test needs a short sweep interval to get its notices quickly.
        sweepMs_ = 20;
        SpTest::SetUp();
        // Comes before the callbacks are installed, because record uses the pointer without
        // checking it.
        recorder = &recorder_;
        DmiIndicationCallbacks table{onEvent,        onComponentAdded, onComponentDeleted, onLanguageAdded,
                                     onLanguageDeleted, onGroupAdded,  onGroupDeleted,     onNotice};
        ASSERT_EQ(SetIndicationCallbacks(&table, 0), 0u);
        ASSERT_EQ(StartIndicationDelivery(), 0u);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: delivery ends first and the pointer is cleared last, so a late
        // callback does not meet a null recorder.
        StopIndicationDelivery();
        SetIndicationCallbacks(nullptr, 0);
        SpTest::TearDown();
        recorder = nullptr;
    }
    // Waits (with a generous guard) until `n` indications with the handle have arrived.
    std::vector<Seen> waitFor(DmiUnsigned handle, std::size_t n) {
        std::unique_lock lock(recorder_.mutex);
        // Reads the shared vector, so it may run only with the lock held. The wait predicate and
        // the final return both meet that rule.
        auto mine = [&] {
            std::vector<Seen> out;
            for (const auto& s : recorder_.seen)
                if (s.handle == handle) out.push_back(s);
            return out;
        };
        // After 20 seconds the wait gives up and whatever has arrived is returned, possibly fewer
        // than n, so callers must check the size. With n of 0 it returns at once.
        recorder_.cv.wait_for(lock, std::chrono::seconds(20), [&] { return mine().size() >= n; });
        return mine();
    }
    // A control command over a local connection of its own.
    void control(dmi::wire::Command command, const std::function<void(dmi::wire::Writer&)>& args) {
        const int fd = rawConnect(socket_, true);
        ASSERT_GE(fd, 0);
        // A request starts with the command and a session handle, here 0 because no session is
        // registered on this connection; args then appends what the command needs.
        dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
        w.u32(static_cast<std::uint32_t>(command));
        w.u32(0);
        args(w);
        ASSERT_TRUE(rawSend(fd, w.finish()));
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(rawReadReply(fd, payload));
        ASSERT_GE(payload.size(), 4u);
        // The reply opens with the status, low byte first, and its lower 16 bits are checked:
        // bytes 02 01 would read as 0x102.
        EXPECT_EQ(payload[0] | payload[1] << 8, 0);
        ::close(fd);
    }
    // Injects an event with a single row that has a class but no keys or values. The tests vary
    // component, severity and class, the three things a filter looks at.
    void event(DmiId comp, std::uint32_t severity, const char* cls) {
        DmiMultiRowData rows{};
        DmiRowData row{};
        row.compId = comp;
        row.groupId = 9;
        row.className = NewDmiStringFromText(cls, 0, nullptr);
        rows.count = 1;
        // Points at a local variable, which works because control encodes and sends the rows
        // before it returns. For the same reason the class name can be released right after the
        // call.
        rows.list = &row;
        control(dmi::wire::Command::InjectEvent, [&](dmi::wire::Writer& w) {
            w.u32(comp);
            w.u32(severity);
            w.string(nullptr);
            w.multiRowData(&rows);
        });
        ReleaseDmiString(row.className, 0);
    }
    Recorder recorder_;
};

// Wraps MIF text as in-memory data, so no file has to exist for the SP to read. The caller
// releases the list.
DmiFileDataList* mifData(const std::string& text) {
    DmiFileDataList* l = NewDmiFileDataList(1, 0, nullptr);
    l->list[0].fileType = DMI_MIF_FILE_DATA;
    l->list[0].fileData = NewDmiString(static_cast<std::uint32_t>(text.size()), text.data(), 0, nullptr);
    return l;
}

// A small component with just the ComponentID group. Its name, Signal Board, is what the
// component-added indication must carry.
const char* const kBoardMif =
    "Language = \"en|US|iso8859-1\"\n"
    "Start Component\n"
    "  Name = \"Signal Board\"\n"
    "  Start Group\n"
    "    Name = \"ComponentID\"\n"
    "    Class = \"DMTF|ComponentID|001\"\n"
    "    Id = 1\n"
    "    Start Attribute\n"
    "      Name = \"Manufacturer\"\n"
    "      Id = 1\n"
    "      Type = String(32)\n"
    "      Value = \"Signals Ltd\"\n"
    "    End Attribute\n"
    "  End Group\n"
    "End Component\n";

// Serves two commands: DmiAddLanguage uses its German language line and DmiAddGroup its group.
const char* const kExtraGroupMif =
    "Language = \"de|DE|iso8859-1\"\n"
    "Start Component\n"
    "  Name = \"Signal Board\"\n"
    "  Start Group\n"
    "    Name = \"Extra\"\n"
    "    Class = \"SIGNAL|Extra|001\"\n"
    "    Id = 7\n"
    "    Start Attribute\n"
    "      Name = \"Flag\"\n"
    "      Id = 1\n"
    "      Type = Integer\n"
    "      Value = 5\n"
    "    End Attribute\n"
    "  End Group\n"
    "End Component\n";

TEST_F(Indications, ChangesReachALocalListenerInOrder) {
    DmiFileDataList* l = mifData(kBoardMif);
    DmiId comp = 0;
    ASSERT_EQ(DmiAddComponent(h_, l, &comp, nullptr), 0u);
    ReleaseDmiFileDataList(l, 0);
    l = mifData(kExtraGroupMif);
    ASSERT_EQ(DmiAddLanguage(h_, l, comp, nullptr), 0u);
    DmiId group = 0;
    ASSERT_EQ(DmiAddGroup(h_, l, comp, &group, nullptr), 0u);
    ReleaseDmiFileDataList(l, 0);
    EXPECT_EQ(DmiDeleteGroup(h_, comp, group), 0u);
    DmiString* german = NewDmiStringFromText("de|DE|iso8859-1", 0, nullptr);
    EXPECT_EQ(DmiDeleteLanguage(h_, german, comp), 0u);
    ReleaseDmiString(german, 0);
    EXPECT_EQ(DmiDeleteComponent(h_, comp), 0u);

    const auto seen = waitFor(0, 6);
    const std::string g = std::to_string(group);
    const std::vector<std::tuple<std::uint32_t, DmiId, std::string>> expected = {
        {2, comp, "Signal Board"},      {4, comp, "de|DE|iso8859-1"}, {6, comp, g + " SIGNAL|Extra|001"},
        {7, comp, g},                   {5, comp, "de|DE|iso8859-1"}, {3, comp, ""}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(std::make_tuple(seen[i].code, seen[i].comp, seen[i].detail), expected[i]) << i;
        EXPECT_EQ(seen[i].rpc, "local");
        EXPECT_EQ(seen[i].link, GetSessionLink(h_)) << "the callback is told the link it came over";
    }
    EXPECT_EQ(GetIndicationLink(), 0u) << "outside a callback";
}

// Many clients change the SP at once, each its own things one after the other: every listener
// gets each client's indications in the order that client made them.
TEST_F(Indications, ChangesOfManyClientsArriveInTheOrderTheyWereMade) {
    constexpr int kClients = 8;
    constexpr int kEvents = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            const int fd = rawConnect(socket_, true);
            if (fd < 0) {
                failures++;
                return;
            }
            for (int i = 0; i < kEvents; ++i) {
                DmiAttributeData value{};
                value.id = 1;
                value.data = intValue(t * 1000 + i);
                DmiAttributeValues values{1, &value};
                DmiRowData row{};
                row.compId = kTestComp;
                row.groupId = 9;
                row.className = NewDmiStringFromText("TEST|Step|001", 0, nullptr);
                row.values = &values;
                DmiMultiRowData rows{1, &row};
                dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
                w.u32(static_cast<std::uint32_t>(dmi::wire::Command::InjectEvent));
                w.u32(0);
                w.u32(kTestComp);
                w.u32(dmispd::kSeverityOk);
                w.string(nullptr);
                w.multiRowData(&rows);
                ReleaseDmiString(row.className, 0);
                std::vector<std::uint8_t> payload;
                if (!rawSend(fd, w.finish()) || !rawReadReply(fd, payload) || payload.size() < 4 || payload[0] != 0)
                    failures++;
            }
            ::close(fd);
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);
    const auto seen = waitFor(0, kClients * kEvents);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kClients * kEvents));
    std::map<int, int> last;  // by client: the step of its last event seen
    for (const Seen& s : seen) {
        const int step = std::stoi(s.detail.substr(s.detail.rfind('=') + 1));
        const int client = step / 1000;
        EXPECT_GT(step % 1000, last.count(client) != 0 ? last[client] : -1) << "client " << client << " " << s.detail;
        last[client] = step % 1000;
    }
}

// The subscription and filter rows a remote client adds to component 1.
struct Subscription {
    // The session through which the rows are written. It is unrelated to the handle that
    // indications carry, which is id below.
    DmiHandle handle;
    std::string address;
    // The fourth key of the subscription. It comes back as the handle of each indication sent for
    // it, so each subscription in a test needs its own number for waitFor to tell them apart.
    std::int32_t id;

    // Builds the four keys that subscription and filter rows share: RPC type, transport, address
    // and id. The extra slots are left for the caller to fill, and filterKeys asks for two. Each
    // call allocates a new list, since change frees the one it is given.
    DmiAttributeValues* keys(std::uint32_t extra) const {
        DmiAttributeValues* k = DteAllocAttributeValues(4 + extra);
        const char* texts[] = {"DCE RPC", "ncacn_ip_tcp", address.c_str()};
        for (std::uint32_t i = 0; i < 3; ++i) {
            k->list[i].id = i + 1;
            k->list[i].data.type = DMI_DATATYPE_DISPLAYSTRING;
            k->list[i].data.value.str = NewDmiStringFromText(texts[i], 0, nullptr);
        }
        k->list[3].id = 4;
        k->list[3].data.type = DMI_DATATYPE_INTEGER;
        k->list[3].data.value.integer = id;
        return k;
    }
    // Adds or deletes a row in component 1: group 2 holds subscriptions and group 3 their filters.
    // Both lists are freed even if the command fails; a delete passes null for values.
    DmiErrorStatus change(bool add, DmiId group, DmiAttributeValues* keys, DmiAttributeValues* values) const {
        DmiRowData row{};
        row.compId = 1;
        row.groupId = group;
        row.className = NewDmiStringFromText(group == 2 ? dmispd::kSubscriptionClass : dmispd::kFilterClass, 0, nullptr);
        row.keyList = keys;
        row.values = values;
        const DmiErrorStatus s = add ? DmiAddRow(handle, &row) : DmiDeleteRow(handle, &row);
        ReleaseDmiString(row.className, 0);
        DteFreeAttributeValues(keys, 1);
        DteFreeAttributeValues(values, 1);
        return s;
    }
    // Extends the shared keys with the component as key 5 and the class as key 6, in slots 4 and 5
    // of the list.
    DmiAttributeValues* filterKeys(DmiId comp, const char* cls) const {
        DmiAttributeValues* k = keys(2);
        k->list[4].id = 5;
        k->list[4].data.type = DMI_DATATYPE_INTEGER;
        // The key is a signed integer, so the wildcard component 0xFFFFFFFF is stored as -1.
        k->list[4].data.value.integer = static_cast<std::int32_t>(comp);
        k->list[5].id = 6;
        k->list[5].data.type = DMI_DATATYPE_DISPLAYSTRING;
        k->list[5].data.value.str = NewDmiStringFromText(cls, 0, nullptr);
        return k;
    }
    // Subscribes with far expiry dates, filtered to one component, class and severities.
    void subscribe(DmiId comp, const char* cls, std::int32_t severities, std::int32_t threshold = 1000) const {
        DmiAttributeValues* v = DteAllocAttributeValues(3);
        const char* dates[] = {"29991230000000.000000+000", "29991231000000.000000+000"};
        for (std::uint32_t i = 0; i < 2; ++i) {
            // Attribute 5 is the warning date and 6 the expiration date. Both lie in the year
            // 2999, so no notice is due until a test moves them with setDate.
            v->list[i].id = 5 + i;
            v->list[i].data.type = DMI_DATATYPE_DATE;
            // Allocated on the heap because the list is freed together with its contents. A date
            // takes exactly 25 characters, copied without a terminator.
            v->list[i].data.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
            std::memcpy(v->list[i].data.value.date->bytes, dates[i], 25);
        }
        v->list[2].id = 7;
        v->list[2].data.type = DMI_DATATYPE_INTEGER;
        v->list[2].data.value.integer = threshold;
        // The subscription row goes in first and its filter second; unsubscribe removes them the
        // other way round, so no filter stands without its subscription.
        ASSERT_EQ(change(true, 2, keys(0), v), 0u);
        DmiAttributeValues* fv = DteAllocAttributeValues(1);
        fv->list[0].id = 7;
        fv->list[0].data.type = DMI_DATATYPE_INTEGER;
        fv->list[0].data.value.integer = severities;
        ASSERT_EQ(change(true, 3, filterKeys(comp, cls), fv), 0u);
    }
    void unsubscribe(DmiId comp, const char* cls) const {
        EXPECT_EQ(change(false, 3, filterKeys(comp, cls), nullptr), 0u);
        EXPECT_EQ(change(false, 2, keys(0), nullptr), 0u);
    }
    // Changes one date of the existing subscription row. The date can live on the stack because
    // only the key list is freed here. The status is returned and not asserted, so a test can also
    // use it to show that the row is gone.
    DmiErrorStatus setDate(DmiId attr, const char* date) const {
        DmiDataUnion v{};
        v.type = DMI_DATATYPE_DATE;
        DmiDate d{};
        std::memcpy(d.bytes, date, 25);
        v.value.date = &d;
        DmiAttributeValues* k = keys(0);
        const DmiErrorStatus s = DmiSetAttribute(handle, 1, 2, attr, k, DMI_SET, &v);
        DteFreeAttributeValues(k, 1);
        return s;
    }
};

TEST_F(Indications, ARemoteSubscriptionGetsWhatItsFilterLetsThroughUntilItEnds) {
    sp_->service().withDatabase([](dmispd::Database& db) {
        dmispd::Component other = testComponent();
        other.id = 3;  // events of another component the SP holds
        db.insert(std::move(other));
        return true;
    });
    ConnectionInfo* info = remoteInfo();
    DmiHandle remote = 0;
    ASSERT_EQ(RegisterOverConnection(&remote, info), 0u);
    DmiString* address = nullptr;
    ASSERT_EQ(GetSubscriberAddress(info->rpcType, info->transport, &address), 0u);
    Subscription sub{remote, textOf(address), 4242};
    ReleaseDmiString(address, 0);
    sub.subscribe(kTestComp, "TEST|Alarm|", 0x10);

    event(3, 0x10, "TEST|Alarm|001");          // another component
    event(kTestComp, 0x02, "TEST|Alarm|001");  // another severity
    event(kTestComp, 0x10, "TEST|Other|001");  // another class
    event(kTestComp, 0x10, "TEST|Alarm|001");
    auto seen = waitFor(4242, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 1u);
    EXPECT_EQ(seen[0].comp, kTestComp);
    EXPECT_EQ(seen[0].detail, "<null>; group 9 TEST|Alarm|001");  // no language
    EXPECT_EQ(seen[0].rpc, "dce");
    EXPECT_NE(GetSessionLink(remote), 0u);
    EXPECT_NE(GetSessionLink(remote), GetSessionLink(h_));
    EXPECT_EQ(seen[0].link, GetSessionLink(remote)) << "the subscriber's copy came over the TCP link";
    EXPECT_EQ(GetSessionLink(0x7FFFFFF0u), 0u) << "no such session";

    // The warning date passes, then the expiration date: two notices, and the rows are gone.
    ASSERT_EQ(sub.setDate(5, "20000101000000.000000+000"), 0u);
    seen = waitFor(4242, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].code, 8u);
    EXPECT_EQ(seen[1].detail.rfind("warning; group 2 DMTF|SP Indication Subscription|001 key 1=DCE RPC", 0), 0u)
        << seen[1].detail;
    ASSERT_EQ(sub.setDate(6, "20000102000000.000000+000"), 0u);
    seen = waitFor(4242, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].detail.rfind("expired; ", 0), 0u) << seen[2].detail;
    EXPECT_EQ(sub.setDate(5, "20000101000000.000000+000"), static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));

    // Deleting the rows ends a subscription: nothing reaches it after that.
    Subscription second{remote, sub.address, 4343};
    second.subscribe(0xFFFFFFFFu, "||", 0x3F);
    second.unsubscribe(0xFFFFFFFFu, "||");
    event(kTestComp, 0x10, "TEST|Alarm|001");
    Subscription third{remote, sub.address, 4444};
    third.subscribe(0xFFFFFFFFu, "||", 0x3F);
    event(kTestComp, 0x10, "TEST|Alarm|001");
    EXPECT_EQ(waitFor(4444, 1).size(), 1u);
    EXPECT_TRUE(waitFor(4343, 0).empty());
    EXPECT_EQ(DmiUnregister(remote), 0u);
    OpenConnection(info, nullptr);
    ReleaseConnectionInfo(info, 0);
}

// With a threshold of 2, the first failed delivery must leave the subscription row in place and
// the second must remove it.
TEST_F(Indications, ASubscriberThatCannotBeReachedIsDroppedAtItsFailureThreshold) {
    const Subscription gone{h_, "dmilink:0:nobody", 77};
    gone.subscribe(0xFFFFFFFFu, "||", 0x3F, 2);
    // Counts the rows of the subscription group. An error status leaves the count at 0, which
    // covers a group with no rows left.
    auto rowsOfSubscriptions = [this] {
        std::size_t rows = 0;
        DmiMultiRowRequest* q = NewDmiMultiRowRequest(1, 0, nullptr);
        q->list[0].compId = 1;
        q->list[0].groupId = 2;
        q->list[0].requestMode = DMI_FIRST;
        DmiMultiRowData* d = nullptr;
        if (DmiGetMultiple(h_, q, &d) == 0 && d != nullptr) rows = d->count;
        ReleaseDmiMultiRowData(d, 0);
        ReleaseDmiMultiRowRequest(q, 0);
        return rows;
    };
    event(kTestComp, 0x10, "TEST|Alarm|001");
    EXPECT_EQ(rowsOfSubscriptions(), 1u);
    event(kTestComp, 0x10, "TEST|Alarm|001");
    // The failure is counted after the injecting command's reply: wait for it.
    std::size_t left = 1;
    // Polls at most 2000 times with 5 ms pauses, so ten seconds plus the queries. The assignment
    // inside the condition keeps the last count for the check below.
    for (int i = 0; i < 2000 && (left = rowsOfSubscriptions()) != 0; ++i) ::usleep(5 * 1000);
    EXPECT_EQ(left, 0u);
}

// A local client that subscribes gets each indication once: events as every local client gets
// them (handle 0), its subscription's notices with its id alone. That delivery counts as made:
// the subscription outlives its failure threshold.
TEST_F(Indications, ALocalSubscriberGetsEachIndicationOnce) {
    DmiString* address = nullptr;
    ASSERT_EQ(GetSubscriberAddress(nullptr, nullptr, &address), 0u);
    const Subscription sub{h_, textOf(address), 4545};
    ReleaseDmiString(address, 0);
    sub.subscribe(0xFFFFFFFFu, "||", 0x3F, 2);
    for (int i = 0; i < 3; ++i) event(kTestComp, 0x10, "TEST|Alarm|001");
    ASSERT_EQ(waitFor(0, 3).size(), 3u);
    ASSERT_EQ(sub.setDate(5, "20000101000000.000000+000"), 0u) << "the subscription is still there";
    const auto notices = waitFor(4545, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, 8u);
    EXPECT_EQ(notices[0].rpc, "local") << "its sender is the SP as the local socket names it";
    event(kTestComp, 0x10, "TEST|Alarm|001");  // comes after everything the notice brought
    const auto unsolicited = waitFor(0, 4);
    ASSERT_EQ(unsolicited.size(), 4u);
    for (const Seen& s : unsolicited) EXPECT_EQ(s.code, 1u) << s.detail;
    EXPECT_EQ(waitFor(4545, 0).size(), 1u) << "no event came twice";
}

// Returns standard output, and the exit code if asked: -1 when the program did not exit normally.
// If the command cannot be started, exitCode keeps its old value, which is why the caller
// initialises it to -1.
std::string runForOutput(const std::string& command, int* exitCode = nullptr) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = ::pclose(p);
    if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST_F(Indications, DmictlInjectsEventsAndNoticesAndListsTheSp) {
    const std::string ctl = std::string(DMICTL_PROGRAM) + " --socket " + socket_;
    int code = -1;
    runForOutput(ctl + " event --component 2 --severity 16 --language en --row 5 'TEST|Alarm|001'"
                       " --key 1=i:7 --value 2=s:overheated --value 3=C:4294967297 2>&1",
                 &code);
    EXPECT_EQ(code, 0);
    // A notice goes to its subscriber alone: this process gets the one for its own address, with
    // the subscriber id as handle, and not the one for another.
    DmiString* address = nullptr;
    ASSERT_EQ(GetSubscriberAddress(nullptr, nullptr, &address), 0u);
    const std::string mine = textOf(address);
    ReleaseDmiString(address, 0);
    runForOutput(ctl + " notice --address somewhere --id 9 --expired 2>&1", &code);
    EXPECT_EQ(code, 0);
    runForOutput(ctl + " notice --address " + mine + " --id 9 --expired 2>&1", &code);
    EXPECT_EQ(code, 0);
    runForOutput(ctl + " event --component 2 --row 6 'TEST|Alarm|001' 2>&1", &code);  // comes after them
    EXPECT_EQ(code, 0);
    const auto seen = waitFor(0, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, 1u);
    EXPECT_EQ(seen[0].comp, 2u);
    EXPECT_EQ(seen[0].detail, "en; group 5 TEST|Alarm|001 key 1=7 2=overheated 3=4294967297");
    EXPECT_EQ(seen[1].code, 1u) << "no notice with handle 0";
    const auto notices = waitFor(9, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, 8u);
    EXPECT_EQ(notices[0].detail, "expired; group 2 DMTF|SP Indication Subscription|001 key 1=DCE RPC key 2=ncacn_ip_tcp key 3=" +
                                     mine + " key 4=9");

    const std::string list = runForOutput(ctl + " list", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(list.find("component 2 \"Test Component\""), std::string::npos) << list;
    EXPECT_NE(list.find("group 3 \"TEST|Table|001\" rows 3"), std::string::npos) << list;

    const std::string help = runForOutput(std::string(DMICTL_PROGRAM) + " --help", &code);
    EXPECT_EQ(code, 0);
    for (const char* word : {"list", "event", "notice", "--row", "--severity", "--expired"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    for (const char* bad : {" event --row 5", " event --component 2 --row 5 X --value 2=q:1", " frobnicate"}) {
        runForOutput(ctl + bad + " 2>/dev/null", &code);
        EXPECT_EQ(code, 2) << bad;
    }
    runForOutput(std::string(DMICTL_PROGRAM) + " --socket " + dir_->path() + "/none.sock list 2>/dev/null", &code);
    EXPECT_EQ(code, 3);
    // An event of a component the SP does not hold is refused.
    const std::string refused = runForOutput(ctl + " event --component 99 --row 5 'TEST|Alarm|001' 2>&1", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(refused.find("0x102"), std::string::npos) << refused;
}

}  // namespace
