// Tests of the component-interface callbacks: the key selecting the adapter, the answers of
// groups 4, 6 and 12, unknown attributes, refused changes, and values from a fake driver.
#include "agent/ci_callbacks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/agent_state.h"
#include "agent/attribute_providers.h"
#include "agent_fixture.h"
#include "dmi/dmilink.h"
#include "drivers/dyovdmi.h"
#include "drivers/ovnic.h"

namespace agenttest {
namespace {

// One callback's answer.
struct Reply {
    DmiErrorStatus status = 0;
    bool hasData = false;
    std::uint32_t type = 0;
    // Filled only for an Integer answer, as `counter` is only for a Counter64. An answer of
    // another type leaves both at 0, so a test expecting 0 should look at `type` or `hasData` too.
    std::int64_t number = 0;
    std::uint64_t counter = 0;
    std::string text;
};

Reply read(DmiAttributeData* d, DmiErrorStatus status)
{
    // Copies what the tests compare and then releases the record, so the caller must not touch d
    // afterwards. A null d is a valid answer and gives a Reply without data.
    Reply r;
    r.status = status;
    r.hasData = d != nullptr;
    if (d != nullptr) {
        r.type = d->data.type;
        if (r.type == DMI_DATATYPE_INTEGER) r.number = d->data.value.integer;
        if (r.type == DMI_DATATYPE_COUNTER64) r.counter = d->data.value.counter64;
        if (r.type == DMI_DATATYPE_DISPLAYSTRING && d->data.value.str != nullptr) {
            const DmiString* s = d->data.value.str;
            r.text.assign(s->body, s->size);
            // The size may count the terminator: an address of 17 characters then arrives as 18
            // bytes and would not equal the literal in a test. One trailing NUL is dropped.
            if (!r.text.empty() && r.text.back() == '\0') r.text.pop_back();
        }
        ReleaseDmiAttributeData(d, 0);
    }
    return r;
}

// A get (or get-next) with one Integer key, or none.
Reply get(DmiId group, DmiId attribute, std::optional<std::int32_t> key, bool next = false)
{
    DmiAttributeData keyData{};
    keyData.id = 1;
    keyData.data.type = DMI_DATATYPE_INTEGER;
    // The 0 is only a filler when no key is given; the callback then gets a null key list and does
    // not see it.
    keyData.data.value.integer = key.value_or(0);
    DmiAttributeValues keys{1, &keyData};
    DmiAttributeData* out = nullptr;
    const DmiErrorStatus status =
        next ? agent::CiGetNextAttribute(9, group, attribute, nullptr, key ? &keys : nullptr, &out)
             : agent::CiGetAttribute(9, group, attribute, nullptr, key ? &keys : nullptr, &out);
    return read(out, status);
}

class Callbacks : public AgentTest {
protected:
    void SetUp() override
    {
        // The base class must come first, since it points the registry at this test's hive. The
        // keys follow, and the adapters are opened last because the table is built from those
        // keys.
        AgentTest::SetUp();
        addNetKeys(2);
        openAdapters();
    }
};

TEST_F(Callbacks, KeysSelectTheAdapterAndEndsGiveRowNotFound)
{
    // A null mac means that the callback must hand out no data at all. Get and get-next differ at
    // the edges: key 0 is no row for a get but the start of a walk for a get-next, while a missing
    // key list means the first adapter for a get and the end for a get-next.
    struct Case {
        std::optional<std::int32_t> key;
        bool next;
        DmiErrorStatus status;
        const char* mac;
    } const cases[] = {
        {1, false, 0, "00:40:05:51:20:01"},
        {2, false, 0, "00:40:05:51:20:02"},
        {std::nullopt, false, 0, "00:40:05:51:20:01"},  // no key list: the first adapter
        {0, false, DMIERR_ROW_NOT_FOUND, nullptr},
        {3, false, DMIERR_ROW_NOT_FOUND, nullptr},
        {-1, false, DMIERR_ROW_NOT_FOUND, nullptr},
        {0, true, 0, "00:40:05:51:20:01"},             // the adapter after key 0
        {1, true, 0, "00:40:05:51:20:02"},
        {2, true, DMIERR_ROW_NOT_FOUND, nullptr},      // after the last adapter
        {std::nullopt, true, DMIERR_ROW_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        const Reply r = get(agent::kPortGroup, 2, c.key, c.next);
        // Names the failing case in the output, such as "key 2 next".
        const std::string what = "key " + (c.key ? std::to_string(*c.key) : std::string("none")) +
                                 (c.next ? " next" : "");
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.hasData, c.mac != nullptr) << what;
        if (c.mac != nullptr) {
            EXPECT_EQ(r.text, c.mac) << what;
        }
    }
}

TEST_F(Callbacks, PortGroupAnswersFromTheNdisDriver)
{
    // Attribute 1 is the row's own key, so asking for key 2 has to give 2 back.
    EXPECT_EQ(get(4, 1, 2).number, 2);
    EXPECT_EQ(get(4, 3, 1).text, kFixtureMac);
    EXPECT_EQ(get(4, 4, 1).number, 5);
    const Reply sent = get(4, 6, 1);
    EXPECT_EQ(sent.status, 0u);
    // The type is checked by itself, because read() would report a counter of 0 for a wrong type
    // as well.
    EXPECT_EQ(sent.type, static_cast<std::uint32_t>(DMI_DATATYPE_COUNTER64));
    const Reply bytesSent = get(4, 7, 1);
    EXPECT_EQ(bytesSent.counter, 0u);
    // Tells a counter that really is zero from an answer without data.
    EXPECT_TRUE(bytesSent.hasData);
}

TEST_F(Callbacks, DriverGroupAnswersFromDriverRegistryAndFiles)
{
    EXPECT_EQ(get(6, 1, 2).number, 2);
    EXPECT_EQ(get(6, 2, 1).text, drivers::kDyovdmiDriverText);
    EXPECT_EQ(get(6, 3, 1).text, "Driver Ver  2.03");
    EXPECT_EQ(get(6, 4, 1).text, "ORVA OV5120 PCI Fast Ethernet Adapter");
    // The size comes from the file that SetUp wrote. Its name there is lower case while the
    // registry value is upper case, so this also covers finding the file despite the difference.
    EXPECT_EQ(get(6, 5, 1).number, static_cast<std::int64_t>(kDriverFileSize));
    EXPECT_EQ(get(6, 6, 1).number, 4);
    EXPECT_EQ(get(6, 7, 1).text, "NDIS Ver  3.10");
    EXPECT_EQ(get(6, 8, 1).text, "Network Device Interface Specification");
    // A second walk step reaches the driver of the second adapter.
    EXPECT_EQ(get(6, 1, 1, true).number, 2);
}

TEST_F(Callbacks, PortDriverGroupHasOneRow)
{
    EXPECT_EQ(get(12, 1, std::nullopt).text, "OV5120.VXD");
    EXPECT_EQ(get(12, 2, std::nullopt).text, kFixtureMac);
    // The machine has two adapters, yet a step on from key 1 ends the walk: the group's row does
    // not repeat per adapter.
    const Reply next = get(12, 1, 1, true);
    EXPECT_EQ(next.status, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
    EXPECT_FALSE(next.hasData);
}

TEST_F(Callbacks, UnknownAttributesAndGroupsComeWithoutData)
{
    // The first three pairs are one past the highest attribute the other tests read in groups 4, 6
    // and 12; the last two name other groups. Key 1 is a valid row, so the status can only be
    // about the attribute.
    for (const auto& [group, attribute] : {std::pair<DmiId, DmiId>{4, 14}, {6, 9}, {12, 3}, {5, 1}, {1, 1}}) {
        const Reply r = get(group, attribute, 1);
        EXPECT_EQ(r.status, static_cast<DmiErrorStatus>(DMIERR_ATTRIBUTE_NOT_FOUND)) << group << "." << attribute;
        EXPECT_FALSE(r.hasData) << group << "." << attribute;
    }
    // The provider itself keeps the id in its record.
    DmiAttributeData* d = nullptr;
    // Called directly, the provider returns a record along with the error, whereas the callback
    // above hands out none. The record belongs to the test, which has to release it.
    EXPECT_EQ(agent::GetPortGroupAttribute(14, &d), static_cast<DmiErrorStatus>(DMIERR_ATTRIBUTE_NOT_FOUND));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, 14u);
    ReleaseDmiAttributeData(d, 0);
}

TEST_F(Callbacks, ChangesAreRefusedOrIgnored)
{
    DmiDataUnion value{};
    value.type = DMI_DATATYPE_INTEGER;
    for (DmiId group : {4u, 6u, 12u}) {
        EXPECT_EQ(agent::CiSetAttribute(9, group, 1, nullptr, nullptr, &value),
                  static_cast<DmiErrorStatus>(DMIERR_ILLEGAL_TO_SET));
    }
    EXPECT_EQ(agent::CiReserveAttribute(9, 4, 1, nullptr, &value), 0u);
    EXPECT_EQ(agent::CiReleaseAttribute(9, 4, 1, nullptr, &value), 0u);
    DmiRowData row{};
    EXPECT_EQ(agent::CiAddRow(&row), 0u);
    EXPECT_EQ(agent::CiDeleteRow(&row), 0u);
    // After this mix of refused and accepted calls, none may have left the busy mark set.
    EXPECT_FALSE(agent::IsCallbackBusy());
}

TEST_F(Callbacks, AnEmptyTableAnswersRowNotFound)
{
    // Drops the table that SetUp built. Attribute 1 of group 4 exists, so the row is the only
    // thing that can be missing.
    agent::resetAgentState();
    for (bool next : {false, true}) {
        const Reply r = get(4, 1, 1, next);
        EXPECT_EQ(r.status, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
        EXPECT_FALSE(r.hasData);
    }
}

class FakeDriverValues : public AgentTest {};

TEST_F(FakeDriverValues, LinkSpeedsMapToDataRates)
{
    auto fake = installFakeDriver(1);
    // Link speed is counted in units of 100 bit/s, so 100000 is 10 Mbit/s and 1000000 is 100
    // Mbit/s. Only these exact values have a rate of their own: 100001 gives 0, just like 0 and
    // 10000000.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {100000, 1}, {1000000, 2}, {0, 0}, {10000000, 0}, {100001, 0}};
    for (const auto& [speed, rate] : cases) {
        FakeDyovdmi::setWord(*fake, drivers::OID_GEN_LINK_SPEED, speed);
        EXPECT_EQ(get(4, 5, 1).number, rate) << speed;
    }
}

TEST_F(FakeDriverValues, CountsWidenWithoutSign)
{
    auto fake = installFakeDriver(1);
    // The top bit is set, so widening through a signed type would turn this into
    // 0xFFFFFFFFFFFFFFF0.
    FakeDyovdmi::setWord(*fake, drivers::OID_GEN_XMIT_OK, 0xFFFFFFF0u);
    FakeDyovdmi::setWord(*fake, drivers::OID_802_3_RCV_OVERRUN, 0xFFFFFFFFu);
    FakeDyovdmi::setWord(*fake, drivers::OID_802_3_XMIT_UNDERRUN, 2);
    FakeDyovdmi::setWord(*fake, drivers::OID_GEN_RCV_CRC_ERROR, 0x80000000u);
    EXPECT_EQ(get(4, 6, 1).counter, 0xFFFFFFF0ull);
    // Attribute 12 is the sum of overruns and underruns, added in 64 bits: 0xFFFFFFFF + 2 is
    // 0x100000001, where a 32-bit sum would wrap to 1.
    EXPECT_EQ(get(4, 12, 1).counter, 0x100000001ull);
    EXPECT_EQ(get(4, 13, 1).counter, 0x80000000ull);
    EXPECT_EQ(get(4, 8, 1).counter, 0u);  // not answered: zero
}

TEST_F(FakeDriverValues, TheDriverServingFewerRowsLimitsTheCallbacks)
{
    auto fake = installFakeDriver(3);
    // The table starts with 3 rows and the driver now claims 2. Sending the list brings that claim
    // back, after which key 3 is no row and a step on from key 2 finds the end.
    fake->served = 2;
    agent::AgentState& s = agent::agentState();
    {
        // The lock covers the send alone and is dropped before the callbacks run.
        std::lock_guard lock(s.adapterLock);
        agent::SendAdapterList(s.driver, s.table);
    }
    EXPECT_EQ(get(4, 1, 2).number, 2);
    EXPECT_EQ(get(4, 1, 3).status, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
    EXPECT_EQ(get(4, 1, 2, true).status, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
}

}  // namespace
}  // namespace agenttest
