// The SP's stored database: the one-time import of the database file of earlier versions, the
// checks a database passes before it is served, changes that cannot be stored, and sessions that
// touch no file.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"
#include "dmi/wire.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace dmitest;

namespace {

// The database file of earlier versions, written field by field (format 1).
class LegacyFile {
public:
    // The header comes first: the eight magic bytes, the format number 1, then the next session
    // handle the old SP would have given out. The caller must append the component count right
    // after it, as legacyFolder does.
    explicit LegacyFile(std::uint32_t nextHandle) {
        for (char c : std::string("VELTSPDB")) bytes_.push_back(static_cast<std::uint8_t>(c));
        u32(1);
        u32(nextHandle);
    }
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    // Numbers go through the wire codec's putU32, so they are stored low byte first.
    void u32(std::uint32_t v) { dmi::wire::putU32(bytes_, v); }
    // A text is its length and then its bytes, with no NUL at the end: "G5" takes 4 + 2 bytes.
    void text(const std::string& t) {
        u32(static_cast<std::uint32_t>(t.size()));
        for (char c : t) bytes_.push_back(static_cast<std::uint8_t>(c));
    }
    void integer(std::int32_t v) {  // a stored Integer value
        u32(DMI_DATATYPE_INTEGER);
        u32(static_cast<std::uint32_t>(v));
        u32(0);
        u8(0);
        u8(0);
    }
    // Stops just before the component's group count, which the caller must write next. That lets
    // each test choose how many groups follow, including none.
    void component(std::uint32_t id, const std::string& name) {
        u32(id);
        text(name);
        u8(0);
        u8(0);
        u32(1);
        text("en|US|iso8859-1");
    }
    // A keyed group of Integer attributes 1..width whose rows hold 10*row+attribute.
    void group(std::uint32_t id, std::uint32_t width, std::uint32_t key, std::uint32_t rows, std::uint32_t rowWidth) {
        u32(id);
        text("G" + std::to_string(id));
        text("TEST|G" + std::to_string(id) + "|001");
        u8(0);
        u8(0);
        u32(1);
        u32(key);
        u32(width);
        for (std::uint32_t a = 1; a <= width; ++a) {
            u32(a);
            text("A" + std::to_string(a));
            u8(0);
            u8(0);
            for (std::uint32_t v : {0u, 2u, 5u, 4u}) u32(v);  // storage, access, type, maxSize
            u8(0);
            u32(0);
            u8(0);
        }
        u32(rows);
        for (std::uint32_t r = 1; r <= rows; ++r) {
            // Every row carries its own cell count, which is what makes a row narrower or wider
            // than its group possible in this format.
            u32(rowWidth);
            for (std::uint32_t a = 1; a <= rowWidth; ++a) {
                u8(1);
                integer(static_cast<std::int32_t>(10 * r + a));
            }
        }
    }
    void save(const std::string& path) const {
        // The stream is a temporary, so it is flushed and closed when the statement ends and the
        // file is complete before any SP opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()),
                                                    static_cast<std::streamsize>(bytes_.size()));
    }
    std::vector<std::uint8_t> bytes_;
};

// A data folder holding a legacy file of component 1 (no groups) and component 2 with the group
// `build` writes.
std::string legacyFolder(const TempDir& dir, const std::function<void(LegacyFile&)>& build) {
    const std::string data = dir.path() + "/data";
    ::mkdir(data.c_str(), 0700);
    // The next handle is set far above what a new SP would reach in a test, so a handle that
    // ignores the imported number is easy to tell apart.
    LegacyFile f(0x20000);
    // The number of components that follow; it must match the component() calls below.
    f.u32(2);
    f.component(1, "DMI Service Provider");
    f.u32(0);
    f.component(2, "Old Board");
    build(f);
    f.save(data + "/spdb.bin");
    return data;
}

// Returns null and fills error when the SP refuses to start. TCP is off, so the tests using it
// need only the private socket.
std::unique_ptr<dmispd::Server> startOn(const std::string& data, const std::string& socket, std::string& error) {
    dmispd::ServerOptions o;
    o.dataDir = data;
    o.socketPath = socket;
    o.tcp = false;
    return dmispd::Server::start(o, error);
}

// Reads the file as raw bytes so that two copies can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads one Integer from the row whose single key, attribute 1, equals key. On a failure status
// out keeps its old value, so callers must check the status before using it.
DmiErrorStatus getInteger(DmiHandle h, DmiId comp, DmiId group, DmiId attr, std::int32_t key, std::int32_t& out) {
    DmiAttributeValues* k = intKey(key);
    DmiDataUnion* v = nullptr;
    const DmiErrorStatus s = DmiGetAttribute(h, comp, group, attr, k, &v);
    if (s == 0) out = v->value.integer;
    ReleaseDmiDataUnion(v, 0);
    DteFreeAttributeValues(k, 1);
    return s;
}

TEST(Store, TheDatabaseFileOfEarlierVersionsIsImportedOnceAndKeptBeside) {
    TempDir dir;
    // The same path goes to the SP and into DMISPD_SOCKET, so that DmiRegister, which takes no
    // address, reaches this SP.
    const std::string socket = dir.path() + "/sp.sock";
    ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
    const std::string data = legacyFolder(dir, [](LegacyFile& f) {
        f.u32(1);
        f.group(5, 3, 1, 2, 3);
    });
    // Taken before the first start, since the import renames the file.
    const std::string original = fileText(data + "/spdb.bin");
    // The first run imports the old file and then changes a value; the second starts on the same
    // folder and must find that change. Both runs read a cell that nobody touches: key 21 selects
    // row 2, whose attribute 3 is 10 * 2 + 3 = 23.
    for (int run = 0; run < 2; ++run) {
        std::string error;
        auto sp = startOn(data, socket, error);
        ASSERT_TRUE(sp != nullptr) << error;
        DmiHandle h = 0;
        ASSERT_EQ(DmiRegister(&h), 0u);
        EXPECT_GE(h, 1u);
        std::int32_t v = 0;
        ASSERT_EQ(getInteger(h, 2, 5, 3, 21, v), 0u) << run;
        EXPECT_EQ(v, 23);
        if (run == 0) {
            // Row 1 has key 11 and its attribute 2 was imported as 12. Setting it to 9 gives the
            // second run a value that a repeated import would turn back into 12.
            DmiDataUnion nine = intValue(9);
            DmiAttributeValues* k = intKey(11);
            ASSERT_EQ(DmiSetAttribute(h, 2, 5, 2, k, DMI_SET, &nine), 0u);
            DteFreeAttributeValues(k, 1);
        } else {
            ASSERT_EQ(getInteger(h, 2, 5, 2, 11, v), 0u);
            EXPECT_EQ(v, 9);  // the change after the import is kept, not imported over
        }
        DmiUnregister(h);
        sp->stop();
    }
    struct stat st{};
    // The old name must be gone, while the next check finds the same bytes under the new one.
    EXPECT_NE(::stat((data + "/spdb.bin").c_str(), &st), 0);
    EXPECT_EQ(fileText(data + "/spdb.bin.imported"), original);
}

TEST(Store, SessionHandlesStayFreshAfterAnImport) {
    TempDir dir;
    const std::string socket = dir.path() + "/sp.sock";
    const std::string data = legacyFolder(dir, [](LegacyFile& f) { f.u32(0); });
    std::string error;
    auto sp = startOn(data, socket, error);
    ASSERT_TRUE(sp != nullptr) << error;
    // The request is sent by hand so that the handle is read straight from the SP's reply and not
    // from what DmiRegister returns. The greeting has to go first.
    const int fd = rawConnect(socket, true);
    dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
    w.u32(0x1001);
    w.u32(0);
    std::vector<std::uint8_t> reply;
    ASSERT_TRUE(rawSend(fd, w.finish()) && rawReadReply(fd, reply));
    // The reply payload starts with the status, followed by the handle; the two reads below depend
    // on that order.
    dmi::wire::Reader r(reply.data(), reply.size());
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_GE(r.u32(), 0x20000u);  // past every handle the old file had handed out
    ::close(fd);
}

// Files whose format checks pass but whose contents would make requests read outside a group.
TEST(Store, ADatabaseThatFailsItsChecksIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(LegacyFile&)> build;
        const char* said;
    };
    // Each case breaks one rule only, and the last field is a piece of the message that names the
    // broken rule. In the first, the group has attributes 1 and 2 but its key is 7; in the second,
    // a row has two cells for three attributes; in the third, three cells for two; in the last,
    // group 6 comes before group 5.
    const std::vector<Case> cases = {
        {"a key that names no attribute", [](LegacyFile& f) { f.u32(1); f.group(5, 2, 7, 1, 2); }, "key 7"},
        {"a row narrower than its group", [](LegacyFile& f) { f.u32(1); f.group(5, 3, 1, 1, 2); }, "row 1"},
        {"a row wider than its group", [](LegacyFile& f) { f.u32(1); f.group(5, 2, 1, 1, 3); }, "row 1"},
        {"group ids out of order", [](LegacyFile& f) { f.u32(2); f.group(6, 1, 1, 0, 0); f.group(5, 1, 1, 0, 0); }, "out of order"},
    };
    for (const Case& c : cases) {
        // A new folder for every case, so nothing left by one can affect the next.
        TempDir dir;
        const std::string data = legacyFolder(dir, c.build);
        const std::string before = fileText(data + "/spdb.bin");
        std::string error;
        EXPECT_EQ(startOn(data, dir.path() + "/sp.sock", error), nullptr) << c.name;
        EXPECT_NE(error.find("damaged"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
        // A refused import must not rename or rewrite the old file, and the check after it wants
        // no new database left beside it either.
        EXPECT_EQ(fileText(data + "/spdb.bin"), before) << c.name;
        struct stat st{};
        EXPECT_NE(::stat((data + "/spdb.sqlite").c_str(), &st), 0) << c.name;
    }
}

// The SQLite file changed behind the SP's back: every record is checked as it is read.
TEST(Store, AStoredDatabaseChangedBehindTheSpIsRefused) {
    // Each statement damages one kind of record, a group, a row or a component, and is paired with
    // a piece of the message the next start must give.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"DELETE FROM groups WHERE component = 2 AND id = 3", "cannot be read"},
        {"UPDATE rows SET cells = x'00000000' WHERE grp = 3", "values for"},
        {"UPDATE components SET header = x'0700' WHERE id = 2", "cannot be read"},
    };
    for (const auto& [sql, said] : cases) {
        TempDir dir;
        dmispd::ServerOptions o;
        o.dataDir = dir.path() + "/data";
        o.socketPath = dir.path() + "/sp.sock";
        o.tcp = false;
        std::string error;
        auto sp = dmispd::Server::start(o, error);
        ASSERT_TRUE(sp != nullptr) << error;
        // The test component has to be in the stored file, because the statements work on
        // component 2 and its group 3.
        sp->service().withDatabase([](dmispd::Database& db) {
            db.insert(testComponent());
            return true;
        });
        // The path is copied out while the service still exists; the SP is then stopped and
        // destroyed before the test opens the file through a connection of its own.
        const std::string path = sp->service().databasePath();
        sp->stop();
        sp.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // SQLITE_OK says only that the statement ran, and one that matches no row returns it too.
        // The refused start below is what shows that the damage reached a stored record.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
        EXPECT_EQ(dmispd::Server::start(o, error), nullptr) << sql;
        EXPECT_NE(error.find("damaged"), std::string::npos) << sql << ": " << error;
        EXPECT_NE(error.find(said), std::string::npos) << sql << ": " << error;
    }
}

// Adds a record of the SP's log lines to the fixture, so that tests can check that a failed store
// is reported exactly once.
class StoreFailures : public SpTest {
protected:
    void SetUp() override {
        SpTest::SetUp();
        // The SP runs in this process and may log from another thread than the test's, hence the
        // lock here and in logged(). The callback is set only here, so the tests count lines
        // before they restart the SP.
        sp_->service().setLog([this](const std::string& m) {
            std::lock_guard lock(logMutex_);
            log_.push_back(m);
        });
    }
    std::size_t logged() {
        std::lock_guard lock(logMutex_);
        return log_.size();
    }
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(StoreFailures, AChangeThatCannotBeStoredIsRefusedAndNotMade) {
    struct Case {
        const char* name;
        std::function<DmiErrorStatus()> change;
        std::function<bool()> unchanged;
    };
    // Gives 0 when the read fails. The expected value is -5, so a failed read cannot pass for an
    // unchanged one.
    auto level = [this] {
        DmiDataUnion* v = nullptr;
        DmiGetAttribute(h_, kTestComp, kSettings, 2, nullptr, &v);
        const std::int32_t n = v != nullptr ? v->value.integer : 0;
        ReleaseDmiDataUnion(v, 0);
        return n;
    };
    // Packs two facts into one number: the group count times 100, plus 1 while row 3 is still
    // named "three". Four groups and the row give 401; a lost group would give 301 and a lost row
    // 400.
    auto rowCount = [this] {
        DmiGroupList* g = nullptr;
        DmiListGroups(h_, DMI_FIRST, 0, 0, 0, kTestComp, 0, &g);
        const std::uint32_t n = g != nullptr ? g->count : 0;
        ReleaseDmiGroupList(g, 0);
        DmiErrorStatus s = 0;
        return n * 100 + (rowName(h_, 3, s) == "three" ? 1 : 0);
    };
    // Every change is paired with a check of what it would have altered. The lambdas read h_ when
    // they are called, so the same checks work with the new session after the restart.
    const std::vector<Case> cases = {
        {"set", [this]() -> DmiErrorStatus {
             DmiDataUnion v = intValue(77);
             return DmiSetAttribute(h_, kTestComp, kSettings, 2, nullptr, DMI_SET, &v);
         }, [&]() -> bool { return level() == -5; }},
        {"delete row", [this]() -> DmiErrorStatus {
             DmiRowData row{kTestComp, kTable, nullptr, intKey(3), nullptr};
             const DmiErrorStatus s = DmiDeleteRow(h_, &row);
             DteFreeAttributeValues(row.keyList, 1);
             return s;
         }, [&]() -> bool { return rowCount() == 401; }},
        {"delete group", [this]() -> DmiErrorStatus { return DmiDeleteGroup(h_, kTestComp, kPairs); },
         [&]() -> bool { return rowCount() == 401; }},
    };
    for (const Case& c : cases) {
        // Armed again for each case, as one failure is used up by one change.
        sp_->service().failStoredChanges(1);
        const std::size_t before = logged();
        EXPECT_EQ(c.change(), static_cast<DmiErrorStatus>(DMIERR_DATABASE_CORRUPT)) << c.name;
        // This looks at the running SP, whose memory must not keep a change the store refused.
        EXPECT_TRUE(c.unchanged()) << c.name;
        EXPECT_EQ(logged(), before + 1) << c.name;
    }
    // The restart makes the SP load its database again, so the same checks now show what was
    // stored.
    stopSp();
    startSp();
    h_ = openSession();
    for (const Case& c : cases) EXPECT_TRUE(c.unchanged()) << c.name << " after a restart";
}

// The SP's own subscription that expired while its end could not be stored: it stays (in
// memory and stored alike) and ends once the store takes it.
TEST_F(StoreFailures, AnExpiredSubscriptionEndsOnlyWhenItsEndIsStored) {
    // The subscription is a row of component 1, group 2, keyed by attributes 1 to 4. The lists
    // stay the test's own and are freed at its end.
    DmiAttributeValues* keys = DteAllocAttributeValues(4);
    const char* texts[] = {"DCE RPC", "ncacn_ip_tcp", "somewhere"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        keys->list[i].id = i + 1;
        keys->list[i].data = textValue(texts[i]);
    }
    keys->list[3].id = 4;
    keys->list[3].data = intValue(5);
    DmiAttributeValues* values = DteAllocAttributeValues(1);
    values->list[0].id = 6;
    values->list[0].data.type = DMI_DATATYPE_DATE;
    // Zeroed first because the text copied in below fills only 25 bytes of the date.
    values->list[0].data.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    std::memcpy(values->list[0].data.value.date->bytes, "29990101000000.000000+000", 25);
    DmiRowData row{1, 2, nullptr, keys, values};
    ASSERT_EQ(DmiAddRow(h_, &row), 0u);
    // Tells whether the group has a first row: 1 if so, 0 if the request fails. It is not a count,
    // which is enough here because the test adds a single row.
    auto subscriptions = [this] {
        DmiMultiRowRequest* r = NewDmiMultiRowRequest(1, 0, nullptr);
        r->list[0] = DmiRowRequest{1, 2, DMI_FIRST, nullptr, nullptr};
        DmiMultiRowData* d = nullptr;
        const DmiErrorStatus s = DmiGetMultiple(h_, r, &d);
        ReleaseDmiMultiRowData(d, 0);
        ReleaseDmiMultiRowRequest(r, 0);
        return s == 0 ? 1 : 0;
    };
    // A sweep in the year 3000 finds it expired while its end cannot be stored.
    const std::string later = "30000101000000.000000+000";
    // The expiry date lies in 2999 and the sweep is told it is 3000, so the row is due. The one
    // armed failure hits the attempt to store its removal.
    sp_->service().failStoredChanges(1);
    sp_->service().sweepSubscriptions(later);
    EXPECT_EQ(logged(), 1u);
    EXPECT_EQ(subscriptions(), 1);
    stopSp();
    startSp();
    h_ = openSession();
    EXPECT_EQ(subscriptions(), 1);  // stored as it is in memory
    // No failure is armed on the restarted SP, so the same sweep now succeeds. The last restart
    // then checks that the removal was stored too.
    EXPECT_EQ(sp_->service().sweepSubscriptions(later), 1u);  // the expiry notice
    EXPECT_EQ(subscriptions(), 0);
    stopSp();
    startSp();
    h_ = openSession();
    EXPECT_EQ(subscriptions(), 0);
    DteFreeAttributeValues(keys, 1);
    DteFreeAttributeValues(values, 1);
}

TEST_F(SpTest, SessionsTouchNoFile) {
    const std::string path = sp_->service().databasePath();
    // Joins the size and the modification time, to the nanosecond, of the database and of its
    // write-ahead log. SQLite in that mode writes changes to the log first, so the main file alone
    // could look untouched. A missing file adds nothing, so a log that appears later also changes
    // the stamp.
    auto stamp = [&path] {
        std::string out;
        for (const char* suffix : {"", "-wal"}) {
            struct stat st{};
            if (::stat((path + suffix).c_str(), &st) == 0)
                out += std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + " ";
        }
        return out;
    };
    const std::string before = stamp();
    // Many sessions, so that a write made only every so many handles would have a good chance to
    // show.
    for (int i = 0; i < 200; ++i) {
        DmiHandle h = 0;
        ASSERT_EQ(DmiRegister(&h), 0u);
        ASSERT_EQ(DmiUnregister(h), 0u);
    }
    EXPECT_EQ(stamp(), before);
}

}  // namespace
