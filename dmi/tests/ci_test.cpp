// Component instrumentation through the SP: registrations, the routing of gets, walks, sets and
// row changes to the instrumentation's entry points, and what happens when it goes away. The
// in-process cases register from the test process itself (the calls then run on the library's
// registration thread); the two-process case drives a separate instrumentation program.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"

#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Checks both sides of an instrumentation: what a caller of the Dmi functions gets back, and which
// entry point ran with which arguments. CiTest puts an instrumented component into the SP's
// database and points the global ci at its own state. The entry points are plain functions, so
// they answer from that state and record into it, and the tests compare results, log and call
// counter. The last test drives HelperProcess instead, in step with the lines it writes to its
// stdout. In either case the registration has to stand before a get can succeed.
extern char** environ;

using namespace dmitest;

namespace {

constexpr DmiId kCiComp = 3;
constexpr DmiId kCiTable = 2;   // keyed by 1; 2 read-write name; 3 stored; 5 answers no value
// Rows 1 to 10 exist; answer() refuses 0 and 11.
constexpr std::int32_t kRows = 10;

// The test process's own instrumentation.
struct InProcessCi {
    // Guards names and log, which the entry points use on the library's thread while the test
    // thread reads or fills them. The counters are atomic and need no lock.
    std::mutex mutex;
    // How many entry points are running at this moment; 0 between calls.
    std::atomic<int> inCall{0};
    // Stays true once two entry points have met; nothing here sets it back, so a test can check it
    // at its end.
    std::atomic<bool> overlapped{false};
    // Counts every entry into an entry point. Tests compare it before and after a request to prove
    // that the request was settled without the instrumentation.
    std::atomic<int> calls{0};
    // Names stored by onSet or by a test. A row without an entry answers "row N".
    std::map<std::int32_t, std::string> names;
    // One line for each set, reserve, release, add and delete; gets are counted but not logged.
    std::vector<std::string> log;
};
// The entry points have no parameter for a context, so they find their state here. It must be set
// before a registration and stay set until no call can come any more.
InProcessCi* ci = nullptr;

// Placed first in each entry point, it marks the whole body as one running call.
struct CallScope {
    CallScope() {
        ci->calls++;
        // fetch_add gives the count before the increment: 0 means this call is alone, 1 means
        // another is still inside.
        if (ci->inCall.fetch_add(1) != 0) ci->overlapped = true;
    }
    // Running in the destructor covers the early returns too; a count left raised would report an
    // overlap on the next call.
    ~CallScope() { ci->inCall.fetch_sub(1); }
};

// The first key's integer, or 1 for a missing or empty list, which makes a get without keys answer
// row 1. The key's type is not looked at, so it has to be an integer key.
std::int32_t keyOf(const DmiAttributeValues* k) { return k != nullptr && k->count > 0 ? k->list[0].data.value.integer : 1; }

// Shared by get and get-next. The row is checked before the attribute, so attribute 5 of row 11 is
// a missing row, not a missing value. On success the new data belongs to whoever receives it
// through data.
DmiErrorStatus answer(DmiId attr, std::int32_t row, DmiAttributeData** data) {
    // This also ends a walk: the row after 10 is 11, which is refused here.
    if (row < 1 || row > kRows) return DMIERR_ROW_NOT_FOUND;
    // Success with *data left untouched: the instrumentation has no value to give.
    if (attr == 5) return 0;
    if (attr != 1 && attr != 2) return DMIERR_ATTRIBUTE_NOT_FOUND;
    DmiAttributeData* d = NewDmiAttributeData(0, nullptr);
    d->id = attr;
    if (attr == 1) {
        d->data.type = DMI_DATATYPE_INTEGER;
        d->data.value.integer = row;
    } else {
        // Held until the text is built, because the iterator points into the shared map.
        std::lock_guard lock(ci->mutex);
        auto it = ci->names.find(row);
        d->data.type = DMI_DATATYPE_DISPLAYSTRING;
        d->data.value.str =
            NewDmiStringFromText((it != ci->names.end() ? it->second : "row " + std::to_string(row)).c_str(), 0, nullptr);
    }
    *data = d;
    return 0;
}

DmiErrorStatus onGet(DmiId, DmiId, DmiId attr, DmiString*, DmiAttributeValues* keys, DmiAttributeData** data) {
    CallScope scope;
    return answer(attr, keyOf(keys), data);
}
// Keys are consecutive, so the next row is key plus one: key 9 leads to row 10, and key 10 to row
// 11, which answer() refuses.
DmiErrorStatus onGetNext(DmiId, DmiId, DmiId attr, DmiString*, DmiAttributeValues* keys, DmiAttributeData** data) {
    CallScope scope;
    if (keys == nullptr) return DMIERR_ROW_NOT_FOUND;
    return answer(attr, keyOf(keys) + 1, data);
}
// Takes the mutex itself. A caller that already holds it would block for good, since std::mutex
// cannot be locked twice by one thread.
void note(const std::string& what) {
    std::lock_guard lock(ci->mutex);
    ci->log.push_back(what);
}
// A null union or one of another type gives "", so a logged line then simply ends without a text.
std::string textOfUnion(const DmiDataUnion* u) {
    return u != nullptr && u->type == DMI_DATATYPE_DISPLAYSTRING ? textOf(u->value.str) : "";
}
// Logs the language as well, which shows the test which one the SP passed on.
DmiErrorStatus onSet(DmiId, DmiId, DmiId attr, DmiString* language, DmiAttributeValues* keys, DmiDataUnion* v) {
    CallScope scope;
    if (attr != 2) return DMIERR_ILLEGAL_TO_SET;
    note("set " + std::to_string(keyOf(keys)) + " " + textOfUnion(v) + " " + textOf(language));
    // Locked only now, because note() above has locked and released the same mutex.
    std::lock_guard lock(ci->mutex);
    ci->names[keyOf(keys)] = textOfUnion(v);
    return 0;
}
// Leaves the names alone, so a reserved value is not readable until onSet stores it.
DmiErrorStatus onReserve(DmiId, DmiId, DmiId, DmiAttributeValues* keys, DmiDataUnion* v) {
    CallScope scope;
    note("reserve " + std::to_string(keyOf(keys)) + " " + textOfUnion(v));
    return 0;
}
// Changes no name either, so releasing after a set keeps the value that was set.
DmiErrorStatus onRelease(DmiId, DmiId, DmiId, DmiAttributeValues* keys, DmiDataUnion* v) {
    CallScope scope;
    note("release " + std::to_string(keyOf(keys)) + " " + textOfUnion(v));
    return 0;
}
// Only the key is recorded. The served rows stay 1 to 10, whatever is added or deleted.
DmiErrorStatus onAddRow(DmiRowData* row) {
    CallScope scope;
    note("addrow " + std::to_string(keyOf(row->keyList)));
    return 0;
}
DmiErrorStatus onDeleteRow(DmiRowData* row) {
    CallScope scope;
    note("deleterow " + std::to_string(keyOf(row->keyList)));
    return 0;
}

// Text attributes get 32 bytes and the others 4. The test of overlong names depends on the 32.
dmispd::Attribute attribute(std::uint32_t id, std::uint32_t type, std::uint32_t access, bool instrumented) {
    dmispd::Attribute a;
    a.id = id;
    a.name = "A" + std::to_string(id);
    a.type = type;
    a.access = access;
    a.maxSize = type == DMI_DATATYPE_DISPLAYSTRING ? 32 : 4;
    a.instrumented = instrumented;
    return a;
}

dmispd::Component ciComponent() {
    dmispd::Component c;
    c.id = kCiComp;
    c.name = "Instrumented";
    c.languages = {"en|US|iso8859-1"};
    dmispd::Group g;
    g.id = kCiTable;
    g.name = "Ports";
    g.className = "TEST|Ports|001";
    g.keys = {1};
    // The order matters: the stored value below is attached by position, and index 2 is attribute
    // 3, not attribute 2.
    g.attributes = {attribute(1, DMI_DATATYPE_INTEGER, DMI_READ_ONLY, true),
                    attribute(2, DMI_DATATYPE_DISPLAYSTRING, DMI_READ_WRITE, true),
                    attribute(3, DMI_DATATYPE_INTEGER, DMI_READ_ONLY, false),
                    attribute(5, DMI_DATATYPE_INTEGER, DMI_READ_ONLY, true)};
    dmispd::Value seven;
    seven.type = DMI_DATATYPE_INTEGER;
    seven.number = 7;
    g.attributes[2].initial = seven;
    c.groups.push_back(g);
    return c;
}

class CiTest : public SpTest {
protected:
    // The base comes first because sp_ is used right after it; ci is set before a test body can
    // register.
    void SetUp() override {
        SpTest::SetUp();
        sp_->service().withDatabase([](dmispd::Database& db) {
            db.insert(ciComponent());
            return true;
        });
        ci = &state_;
    }
    // The order keeps late calls harmless: the registration ends while the SP is still there, and
    // ci is cleared last because each entry point goes through it.
    void TearDown() override {
        if (ciHandle_ != 0) DmiUnregisterCi(ciHandle_);
        SpTest::TearDown();
        ci = nullptr;
    }
    // Attribute 0 registers the whole group, so the defaults cover everything instrumented in it.
    // Tests pass other ids to see them refused.
    DmiErrorStatus registerCi(DmiId group = kCiTable, DmiId attr = 0) {
        DmiAccessData access{group, attr};
        DmiAccessDataList list{1, &access};
        // Filled by position. Get and get-next, reserve and release, and the two row calls share a
        // signature in pairs, so a swap would compile and only show in the log.
        DmiRegisterInfo info{kCiComp, onGet, onGetNext, onReserve, onRelease, onSet, onAddRow, onDeleteRow, &list};
        DmiString* level = nullptr;
        const DmiErrorStatus s = DmiRegisterCi(&info, &ciHandle_, &level);
        if (s == 0) {
            EXPECT_EQ(textOf(level), "V2.0");
        }
        ReleaseDmiString(level, 0);
        return s;
    }
    // Takes over the keys and frees them whatever the status, so callers can write intKey(5) in
    // place and must not use it again. The value in v remains the caller's to release.
    DmiErrorStatus get(DmiId attr, DmiAttributeValues* keys, DmiDataUnion** v) {
        const DmiErrorStatus s = DmiGetAttribute(h_, kCiComp, kCiTable, attr, keys, v);
        DteFreeAttributeValues(keys, 1);
        return s;
    }
    // Part of the fixture object, which GoogleTest builds anew for each test, so counters, names
    // and log start empty.
    InProcessCi state_;
    // Nonzero makes TearDown unregister. A test that unregisters by itself puts it back to 0.
    DmiHandle ciHandle_ = 0;
};

// The keys of each row a First/Next walk of the group finds, the values of the last, and the
// status that ended it.
std::vector<std::int32_t> walk(DmiHandle h, DmiId comp, DmiId group, DmiErrorStatus& end,
                               std::map<DmiId, std::string>* lastValues = nullptr,
                               std::vector<DmiId> ids = {}) {
    std::vector<std::int32_t> keys;
    // Empty until a row has been found: it selects DMI_FIRST without keys for the first request
    // and DMI_NEXT from the last key afterwards.
    std::optional<std::int32_t> last;
    // The bound stops a walk that would never end. It also limits the tables: 266 rows take 267
    // requests, the last one finding nothing.
    for (int guard = 0; guard < 1000; ++guard) {
        DmiMultiRowRequest* request = NewDmiMultiRowRequest(1, 0, nullptr);
        DmiRowRequest& row = request->list[0];
        row.compId = comp;
        row.groupId = group;
        row.requestMode = last ? DMI_NEXT : DMI_FIRST;
        // The keys go to the request and are released with it below.
        if (last) row.keyList = intKey(*last);
        // Without ids the list stays null and the whole row is asked for.
        if (!ids.empty()) {
            row.ids = static_cast<DmiAttributeIds*>(std::calloc(1, sizeof(DmiAttributeIds)));
            row.ids->list = static_cast<DmiId*>(std::calloc(ids.size(), sizeof(DmiId)));
            row.ids->count = static_cast<std::uint32_t>(ids.size());
            std::copy(ids.begin(), ids.end(), row.ids->list);
        }
        DmiMultiRowData* data = nullptr;
        // Overwritten on each pass, so the caller sees the status of the request that ended the
        // walk.
        end = DmiGetMultiple(h, request, &data);
        ReleaseDmiMultiRowRequest(request, 0);
        bool found = false;
        // A success without a row ends the walk as well; end is then 0, which callers can tell
        // from a missing row.
        if (end == 0 && data != nullptr && data->count == 1 && data->list[0].keyList != nullptr) {
            last = data->list[0].keyList->list[0].data.value.integer;
            keys.push_back(*last);
            found = true;
            if (lastValues != nullptr && data->list[0].values != nullptr) {
                // Emptied for each row. Otherwise an attribute without a value in the last row
                // would show the value of an earlier one.
                lastValues->clear();
                for (std::uint32_t i = 0; i < data->list[0].values->count; ++i) {
                    const DmiAttributeData& d = data->list[0].values->list[i];
                    (*lastValues)[d.id] = d.data.type == DMI_DATATYPE_DISPLAYSTRING ? textOf(d.data.value.str)
                                                                                 : std::to_string(d.data.value.integer);
                }
            }
        }
        ReleaseDmiMultiRowData(data, 0);
        if (!found) break;
    }
    return keys;
}

// A key for attribute 1 with the wrong type, since the table is keyed by an integer.
DmiAttributeValues* textKey(const char* t) {
    DmiAttributeValues* k = DteAllocAttributeValues(1);
    k->list[0].id = 1;
    k->list[0].data.type = DMI_DATATYPE_DISPLAYSTRING;
    k->list[0].data.value.str = NewDmiStringFromText(t, 0, nullptr);
    return k;
}

TEST_F(CiTest, GetsGoToTheInstrumentationAfterTheKeysAreChecked) {
    ASSERT_EQ(registerCi(), 0u);
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(get(2, intKey(5), &v), 0u);
    EXPECT_EQ(textOf(v->value.str), "row 5");
    ReleaseDmiDataUnion(v, 0);
    v = nullptr;
    ASSERT_EQ(get(2, nullptr, &v), 0u);  // no keys: the instrumentation's first row
    EXPECT_EQ(textOf(v->value.str), "row 1");
    ReleaseDmiDataUnion(v, 0);

    // Taken after the two answered gets. The same count after the loop proves that neither bad
    // request reached an entry point.
    const int before = state_.calls.load();
    struct Case {
        DmiId attr;
        DmiAttributeValues* keys;
        DmiErrorStatus status;
    } cases[] = {
        {2, textKey("5"), DMIERR_ILLEGAL_KEYS},  // wrong key type: refused by the SP itself
        {9, intKey(1), DMIERR_ATTRIBUTE_NOT_FOUND},
    };
    for (auto& c : cases) {
        v = nullptr;
        EXPECT_EQ(get(c.attr, c.keys, &v), c.status) << c.attr;
        EXPECT_EQ(v, nullptr);
    }
    EXPECT_EQ(state_.calls.load(), before);

    v = nullptr;
    // Key 11 has the right type but lies past the last row, so the refusal is the one answer()
    // gives.
    EXPECT_EQ(get(2, intKey(kRows + 1), &v), static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
    EXPECT_EQ(get(5, intKey(1), &v), static_cast<DmiErrorStatus>(DMIERR_VALUE_UNKNOWN));  // success, no data
    // The registration covers the whole group, yet attribute 3 is not marked as instrumented, so
    // the 7 from ciComponent() is served.
    ASSERT_EQ(get(3, intKey(1), &v), 0u);  // not instrumented: the SP's own value
    EXPECT_EQ(v->value.integer, 7);
    ReleaseDmiDataUnion(v, 0);
}

TEST_F(CiTest, FirstAndNextWalkTheInstrumentationsRows) {
    ASSERT_EQ(registerCi(), 0u);
    DmiErrorStatus end = 0;
    std::map<DmiId, std::string> values;
    const auto keys = walk(h_, kCiComp, kCiTable, end, &values);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kRows));
    // Rows come in key order without gaps or repeats: index 0 holds 1 and index 9 holds 10.
    for (std::int32_t i = 0; i < kRows; ++i) EXPECT_EQ(keys[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(end, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
    // The whole row leaves out the attribute without a value; the stored one comes from the SP.
    EXPECT_EQ(values, (std::map<DmiId, std::string>{{1, "10"}, {2, "row 10"}, {3, "7"}}));
    // An entry point answers one attribute at a time, so reading whole rows takes several calls,
    // which must follow one another.
    EXPECT_FALSE(state_.overlapped.load());
}

TEST_F(CiTest, SetModesAndRowChangesReachTheirEntryPoints) {
    ASSERT_EQ(registerCi(), 0u);
    struct Case {
        std::uint32_t mode;
        const char* text;
        const char* logged;
    } cases[] = {
        {DMI_RESERVE, "new", "reserve 4 new"},
        {DMI_SET, "new", "set 4 new en|US|iso8859-1"},
        {DMI_RELEASE, "new", "release 4 new"},
    };
    for (const auto& c : cases) {
        DmiDataUnion value = textValue(c.text);
        DmiAttributeValues* keys = intKey(4);
        EXPECT_EQ(DmiSetAttribute(h_, kCiComp, kCiTable, 2, keys, c.mode, &value), 0u) << c.logged;
        DteFreeAttributeValues(keys, 1);
        ReleaseDmiString(value.value.str, 0);
        // Locked after the call has returned and released at the end of each pass; the entry point
        // needs the same mutex during the next call.
        std::lock_guard lock(state_.mutex);
        ASSERT_FALSE(state_.log.empty());
        EXPECT_EQ(state_.log.back(), c.logged);
    }
    // Read after the release, so it shows that the set value outlives it.
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(get(2, intKey(4), &v), 0u);
    EXPECT_EQ(textOf(v->value.str), "new");
    ReleaseDmiDataUnion(v, 0);

    DmiRowData row{};
    row.compId = kCiComp;
    row.groupId = kCiTable;
    // Row 11 is not among the served rows; the call succeeds because onAddRow accepts whatever it
    // is given. Both calls use the same keys, so they are freed after the second.
    row.keyList = intKey(11);
    EXPECT_EQ(DmiAddRow(h_, &row), 0u);
    EXPECT_EQ(DmiDeleteRow(h_, &row), 0u);
    DteFreeAttributeValues(row.keyList, 1);
    row.keyList = nullptr;
    EXPECT_EQ(DmiAddRow(h_, &row), static_cast<DmiErrorStatus>(DMIERR_ILLEGAL_KEYS));
    std::lock_guard lock(state_.mutex);
    // The add without keys came last, so finding these two lines at the end also shows that it
    // never reached onAddRow.
    EXPECT_EQ(std::vector<std::string>(state_.log.end() - 2, state_.log.end()),
              (std::vector<std::string>{"addrow 11", "deleterow 11"}));
}

// Eight threads make 20 gets each, so 160 must succeed, and overlapped must stay false although
// the requests compete.
TEST_F(CiTest, CallsOfOneRegistrationRunOneAtATime) {
    ASSERT_EQ(registerCi(), 0u);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                DmiDataUnion* v = nullptr;
                // The sum wraps within the ten rows: thread 7 at step 19 has 26 % 10 = 6 and asks
                // for row 7. Threads at the same step ask for different rows.
                DmiAttributeValues* keys = intKey(1 + (t + i) % kRows);
                if (DmiGetAttribute(h_, kCiComp, kCiTable, 1, keys, &v) == 0 && v != nullptr) good++;
                DteFreeAttributeValues(keys, 1);
                ReleaseDmiDataUnion(v, 0);
            }
        });
    // Both results are read after the last thread has ended, when no get is outstanding.
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 160);
    EXPECT_FALSE(state_.overlapped.load());
}

TEST_F(CiTest, RegistrationIsCheckedAndUnregisteringStopsTheCalls) {
    EXPECT_EQ(registerCi(9), static_cast<DmiErrorStatus>(DMIERR_GROUP_NOT_FOUND));
    EXPECT_EQ(registerCi(kCiTable, 8), static_cast<DmiErrorStatus>(DMIERR_ATTRIBUTE_NOT_FOUND));
    DmiDataUnion* v = nullptr;
    // The two refused registrations left nothing behind: the get still finds no instrumentation.
    EXPECT_EQ(get(2, intKey(1), &v), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
    ASSERT_EQ(registerCi(), 0u);
    ASSERT_EQ(get(2, intKey(1), &v), 0u);
    ReleaseDmiDataUnion(v, 0);
    v = nullptr;
    ASSERT_EQ(DmiUnregisterCi(ciHandle_), 0u);
    // The handle ends with the first call, so using it again is an error and not a second success.
    EXPECT_EQ(DmiUnregisterCi(ciHandle_), static_cast<DmiErrorStatus>(DMIERR_ILLEGAL_HANDLE));
    // Keeps TearDown from unregistering the ended handle.
    ciHandle_ = 0;
    const int calls = state_.calls.load();
    EXPECT_EQ(get(2, intKey(1), &v), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
    EXPECT_EQ(state_.calls.load(), calls);
}

TEST_F(CiTest, StringsLongerThanTheirAttributeAreCutToItsSize) {
    ASSERT_EQ(registerCi(), 0u);
    const std::string longName(40, 'n');
    {
        // The lock ends with this block. answer() takes the same mutex on another thread, so
        // holding it across the get would stop both.
        std::lock_guard lock(state_.mutex);
        state_.names[3] = longName;
    }
    DmiDataUnion* v = nullptr;
    ASSERT_EQ(get(2, intKey(3), &v), 0u);
    ASSERT_NE(v->value.str, nullptr);
    // Compared over the string's full size: 40 letters are cut to 32 and a terminating zero
    // follows, which size counts, making 33.
    EXPECT_EQ(std::string(v->value.str->body, v->value.str->size), std::string(32, 'n') + '\0');
    ReleaseDmiDataUnion(v, 0);
    // The same row read whole.
    DmiMultiRowRequest* request = NewDmiMultiRowRequest(1, 0, nullptr);
    request->list[0] = DmiRowRequest{kCiComp, kCiTable, DMI_UNIQUE, intKey(3), nullptr};
    DmiMultiRowData* data = nullptr;
    ASSERT_EQ(DmiGetMultiple(h_, request, &data), 0u);
    ASSERT_EQ(data->count, 1u);
    // Stays empty if the row lacks attribute 2, so the comparison below fails then too.
    std::string name;
    for (std::uint32_t i = 0; i < data->list[0].values->count; ++i)
        if (data->list[0].values->list[i].id == 2) name = textOf(data->list[0].values->list[i].data.value.str);
    EXPECT_EQ(name, std::string(32, 'n'));
    ReleaseDmiMultiRowData(data, 0);
    ReleaseDmiMultiRowRequest(request, 0);
}

// Deletes the component while its registration is live, then puts one with the same id, group and
// attributes in its place.
TEST_F(CiTest, ADeletedComponentsInstrumentationServesNoLaterComponentWithItsId) {
    ASSERT_EQ(registerCi(), 0u);
    ASSERT_EQ(DmiDeleteComponent(h_, kCiComp), 0u);
    sp_->service().withDatabase([](dmispd::Database& db) {
        db.insert(ciComponent());  // a new component that reuses the id
        return true;
    });
    const int calls = state_.calls.load();
    DmiDataUnion* v = nullptr;
    // The old registration belonged to the deleted component and not to the number 3, so the new
    // one starts without instrumentation.
    EXPECT_EQ(get(2, intKey(1), &v), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(state_.calls.load(), calls);
}

// ------------------------------------------------------------------ a CI in another process

const char* kCiMif = R"(Start Component
  Name = "Helper Board"
  Start Path
    Name = "HelperCi"
    Unix = Direct-interface
  End Path
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    Id = 1
    Start Attribute
      Name = "Manufacturer"
      Id = 1
      Type = String(64)
      Value = "Velt"
    End Attribute
  End Group
  Start Group
    Name = "Ports"
    Class = "TEST|Ports|001"
    Id = 2
    Key = 1
    Start Attribute
      Name = "Index"
      Id = 1
      Type = Integer
      Value = *"HelperCi"
    End Attribute
    Start Attribute
      Name = "Name"
      Id = 2
      Access = Read-Write
      Type = String(32)
      Value = *"HelperCi"
    End Attribute
    Start Attribute
      Name = "Stuck"
      Id = 4
      Type = Integer
      Value = *"HelperCi"
    End Attribute
  End Group
End Component
)";

// The helper program with pipes to its stdin and from its stdout.
class HelperProcess {
public:
    // Starts the helper with component, group and row count as arguments. If a step fails, line()
    // gives "" at the latest when the pipe ends, so the test's first expectation reports it.
    HelperProcess(DmiId comp, DmiId group, int rows) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the writing end of its own stdin, or it would never see the end
        // of input when closeInput() closes ours.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Kept in named strings because argv takes writable pointers that must be valid during the
        // spawn.
        std::string program = DMI_CI_HELPER_PROGRAM, c = std::to_string(comp), g = std::to_string(group),
                    r = std::to_string(rows);
        char* argv[] = {program.data(), c.data(), g.data(), r.data(), nullptr};
        // posix_spawn returns an error number, so anything but 0 is a failure.
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's two ends were closed here just before. With our copy of the output's writing
        // end gone, line() can reach the end once the helper has exited.
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
    }
    // Safe for a test that stops early: a helper still running is killed and reaped, while kill()
    // and wait() leave pid_ at -1 so that it is not signalled again.
    ~HelperProcess() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ != nullptr) std::fclose(stdout_);
    }
    // The next line it wrote; "" at its end.
    std::string line() {
        // fgets waits for a whole line, which is how tests keep in step with the helper. A line of
        // 256 characters or more would arrive in pieces.
        char buf[256];
        if (stdout_ == nullptr || std::fgets(buf, sizeof buf, stdout_) == nullptr) return "";
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void closeInput() {
        if (stdin_ >= 0) ::close(stdin_);
        // Marks it closed, so the destructor's second call does nothing.
        stdin_ = -1;
    }
    // Returns after the process has been reaped, so the helper is certainly gone by then.
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Gives the exit code, or -1 when a signal ended the helper. It needs a helper that has not
    // been reaped yet.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::FILE* stdout_ = nullptr;
};

// Gives 0 when the SP refuses the component, with the SP's error texts in the failure message. The
// MIF text is passed by its length, without a terminating zero.
DmiId installHelperComponent(DmiHandle h) {
    DmiFileDataList* files = NewDmiFileDataList(1, 0, nullptr);
    files->list[0].fileType = DMI_MIF_FILE_DATA;
    files->list[0].fileData = NewDmiString(static_cast<std::uint32_t>(std::strlen(kCiMif)), kCiMif, 0, nullptr);
    DmiId comp = 0;
    DmiStringList* errors = nullptr;
    const DmiErrorStatus s = DmiAddComponent(h, files, &comp, &errors);
    std::string listing;
    for (std::uint32_t i = 0; errors != nullptr && i < errors->count; ++i) listing += textOf(errors->list[i]) + "\n";
    EXPECT_EQ(s, 0u) << listing;
    ReleaseDmiStringList(errors, 0);
    ReleaseDmiFileDataList(files, 0);
    return comp;
}

TEST_F(SpTest, AnInstrumentationInAnotherProcessServesItsGroupUntilItIsKilled) {
    const DmiId comp = installHelperComponent(h_);
    ASSERT_NE(comp, 0u);
    HelperProcess helper(comp, 2, 266);
    // Blocks until the helper has reported, so the gets below do not run ahead of its
    // registration.
    ASSERT_EQ(helper.line(), "ready 0");

    DmiDataUnion* v = nullptr;
    // These keys serve the requests for row 200 down to the one after the kill, and are freed
    // after that.
    DmiAttributeValues* keys = intKey(200);
    ASSERT_EQ(DmiGetAttribute(h_, comp, 2, 2, keys, &v), 0u);
    EXPECT_EQ(textOf(v->value.str), "row 200");
    ReleaseDmiDataUnion(v, 0);
    v = nullptr;

    DmiErrorStatus end = 0;
    std::map<DmiId, std::string> values;
    const auto walked = walk(h_, comp, 2, end, &values, {1, 2});  // not the attribute that hangs
    ASSERT_EQ(walked.size(), 266u);
    EXPECT_EQ(walked.front(), 1);
    EXPECT_EQ(walked.back(), 266);
    EXPECT_EQ(values, (std::map<DmiId, std::string>{{1, "266"}, {2, "row 266"}}));
    EXPECT_EQ(end, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));

    struct Case {
        std::uint32_t mode;
        const char* text;
        DmiErrorStatus status;
        // The line the helper must write for the call; null where none is read.
        const char* reported;
    } cases[] = {
        {DMI_RESERVE, "renamed", 0, "reserve 200 renamed"},
        {DMI_SET, "renamed", 0, "set 200 renamed"},
        {DMI_RELEASE, "renamed", 0, "release 200 renamed"},
        {DMI_RESERVE, "busy", DMIERR_ILLEGAL_TO_SET, nullptr},
    };
    for (const auto& c : cases) {
        DmiDataUnion value = textValue(c.text);
        EXPECT_EQ(DmiSetAttribute(h_, comp, 2, 2, keys, c.mode, &value), c.status);
        ReleaseDmiString(value.value.str, 0);
        if (c.reported != nullptr) {
            // Each report is taken off the pipe here, so that the next line read further down is
            // "hanging".
            EXPECT_EQ(helper.line(), c.reported);
        }
    }
    ASSERT_EQ(DmiGetAttribute(h_, comp, 2, 2, keys, &v), 0u);
    EXPECT_EQ(textOf(v->value.str), "renamed");
    ReleaseDmiDataUnion(v, 0);
    v = nullptr;

    // Killed while it answers: the waiting call fails, and the SP goes on.
    DmiErrorStatus stuck = 0;
    // The call blocks, so it needs a thread of its own. It has its own keys and output; stuck is
    // read only after the join.
    std::thread caller([&] {
        DmiDataUnion* out = nullptr;
        DmiAttributeValues* k = intKey(1);
        stuck = DmiGetAttribute(h_, comp, 2, 4, k, &out);
        DteFreeAttributeValues(k, 1);
        ReleaseDmiDataUnion(out, 0);
    });
    // Waits until the helper is inside the call. A kill before that would only test a get without
    // instrumentation.
    EXPECT_EQ(helper.line(), "hanging");
    helper.kill();
    caller.join();
    EXPECT_EQ(stuck, static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
    EXPECT_EQ(DmiGetAttribute(h_, comp, 2, 2, keys, &v), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
    DmiComponentList* list = nullptr;
    // The SP itself still answers a request that needs no instrumentation.
    EXPECT_EQ(DmiListComponents(h_, DMI_FIRST, 0, 0, 0, 0, &list), 0u);
    ReleaseDmiComponentList(list, 0);
    DteFreeAttributeValues(keys, 1);

    // A new instrumentation takes over, and ends its registration when told to.
    HelperProcess second(comp, 2, 3);
    ASSERT_EQ(second.line(), "ready 0");
    keys = intKey(3);
    ASSERT_EQ(DmiGetAttribute(h_, comp, 2, 1, keys, &v), 0u);
    EXPECT_EQ(v->value.integer, 3);
    ReleaseDmiDataUnion(v, 0);
    v = nullptr;
    // The end of its input is the signal to finish; the report and the exit code then show an
    // orderly end.
    second.closeInput();
    EXPECT_EQ(second.line(), "unregistered 0");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(DmiGetAttribute(h_, comp, 2, 1, keys, &v), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
    DteFreeAttributeValues(keys, 1);
}

}  // namespace
