// The program's start-up boxes, the NDIS guard, the adapter information texts and the picture
// strip, without windows.
#include "diag/diag_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "diag/adapter.h"
#include "drivers/ovnic.h"
#include "sim_fixture.h"

namespace diag {
namespace {

// Stands in for the message boxes: records every request and replies with the queued answers in
// order.
class FakeBoxes final : public MessageBoxPort {
public:
    BoxAnswer show(const BoxRequest& box) override
    {
        shown.push_back(box);
        // With no answer left a box counts as acknowledged, so tests queue answers only where the
        // choice matters.
        if (answers.empty()) return BoxAnswer::Ok;
        const BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<BoxRequest> shown;
    std::deque<BoxAnswer> answers;
};

class DiagAppTest : public test::SimFixture {};

// Each failure has to show exactly one error box and release what start-up had taken, including
// DMA units and a driver that loaded without its interface.
TEST_F(DiagAppTest, StartUpFailuresShowTheirBoxAndLeaveNothingHeld)
{
    struct Case {
        const char* settings;
        StartResult result;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"driver=missing", StartResult::NoDriver, "Failed to open ovnic.vxd", "ovdiag.exe error"},
        {"driver=no-interface", StartResult::NoDriver, "Failed to open ovnic.vxd", "ovdiag.exe error"},
        {"adapters=0", StartResult::NoAdapter, "No any PCI Ethernet adapter on the system", "Error"},
        {"dma-alloc-limit=5", StartResult::NoRings, kNoRingsText, "ovdiag.exe error"},
        {"dma-alloc=refuse", StartResult::NoRings, kNoRingsText, "ovdiag.exe error"},
    };
    for (const Case& c : cases) {
        // The host is installed directly because startDiagnostics makes the opening, detecting and
        // allocating calls under test.
        auto host = test::installHost(c.settings);
        CAdapter adapter;
        FakeBoxes boxes;
        EXPECT_EQ(startDiagnostics(adapter, boxes), c.result) << c.settings;
        // Asserted, since the lines below index the first box.
        ASSERT_EQ(boxes.shown.size(), 1u) << c.settings;
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, c.caption);
        EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
        EXPECT_EQ(host->dmaUnitsInUse(), 0u) << c.settings;
        EXPECT_FALSE(drivers::deviceLoadedWithoutInterface(drivers::kOvnicDeviceName)) << c.settings;
    }
    auto host = test::installHost("");
    CAdapter adapter;
    FakeBoxes boxes;
    EXPECT_EQ(startDiagnostics(adapter, boxes), StartResult::Ready);
    EXPECT_TRUE(boxes.shown.empty());
    // Shows that the rings are really held, so the zero after endDiagnostics proves a release.
    EXPECT_GT(host->dmaUnitsInUse(), 0u);
    endDiagnostics(adapter);
    EXPECT_EQ(host->dmaUnitsInUse(), 0u);
}

// The machine that the environment describes, with one variable set for the case.
class EnvironmentMachine : public DiagAppTest {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/diag-app-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        for (const char* name : kVariables) ::unsetenv(name);
        std::filesystem::remove_all(dir_);
        DiagAppTest::TearDown();
    }
    static constexpr const char* kVariables[] = {"VELT_ADAPTER_SIM", "VELT_ADAPTER_SIM_FILE", "VELT_SEGMENT_DIR"};
    std::string dir_;
};

TEST_F(EnvironmentMachine, FaultySettingsNameTheirCauseInTheDriverBox)
{
    const std::string missingFile = dir_ + "/no-such.sim";
    const std::string missingSegment = dir_ + "/no/such/segment";
    struct Case {
        const char* variable;
        std::string value, cause;
    };
    const Case cases[] = {
        {"VELT_ADAPTER_SIM", "adapters=2;adapterz=3", "bad adapter simulation setting \"adapterz=3\""},
        {"VELT_ADAPTER_SIM_FILE", missingFile, "cannot read the adapter simulation file " + missingFile},
        {"VELT_SEGMENT_DIR", missingSegment, "cannot create the segment folder " + missingSegment},
    };
    for (const Case& c : cases) {
        drivers::installSimHost(nullptr);
        for (const char* name : kVariables) ::unsetenv(name);
        ::setenv(c.variable, c.value.c_str(), 1);
        CAdapter adapter;
        FakeBoxes boxes;
        EXPECT_EQ(startDiagnostics(adapter, boxes), StartResult::NoDriver) << c.value;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.value;
        EXPECT_EQ(boxes.shown[0].text.rfind(std::string(kNoDriverText) + "\n" + c.cause, 0), 0u) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].caption, kNoDriverCaption);
    }
}

// The guard returns true only when the test ran. Cancel and a refused stop both return false
// without calling it, and only the refusal adds a second box.
TEST_F(DiagAppTest, NdisGuardAsksStopsTestsAndRestarts)
{
    struct Case {
        const char* settings;
        BoxAnswer answer;
        bool ran;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"ndis=none", BoxAnswer::Ok, true, 0},          // not NDIS-bound: no question
        {"", BoxAnswer::Cancel, false, 1},              // Cancel does nothing
        {"", BoxAnswer::Ok, true, 1},                   // OK stops, tests, restarts
        {"ndis-stop=refuse", BoxAnswer::Ok, false, 2},  // the refusal is reported
    };
    for (const Case& c : cases) {
        CAdapter adapter;
        auto host = start(adapter, c.settings);
        FakeBoxes boxes;
        // Answers the question box only. With ndis=none it stays unused, and the second box after
        // a refused stop gets the default Ok.
        boxes.answers.push_back(c.answer);
        bool ran = false;
        // Starts as true, so it turns false only if the callback ran while NDIS was stopped.
        bool ndisDuringTest = true;
        const bool result = runWithNdisGuard(adapter, boxes, [&] {
            ran = true;
            // Sampled inside the callback, the only moment at which the stopped driver can be
            // seen.
            ndisDuringTest = host->ndisRunning();
        });
        EXPECT_EQ(result, c.ran) << c.settings;
        EXPECT_EQ(ran, c.ran) << c.settings;
        ASSERT_EQ(boxes.shown.size(), c.boxes) << c.settings;
        if (c.boxes >= 1) {
            EXPECT_EQ(boxes.shown[0].text, kNdisQuestionText);
            EXPECT_EQ(boxes.shown[0].caption, "Warning");
            EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Exclamation);
            EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::OkCancel);
            EXPECT_TRUE(boxes.shown[0].cancelIsDefault);
        }
        if (c.boxes == 2) {
            EXPECT_EQ(boxes.shown[1].text, kNdisStopFailedText);
            EXPECT_EQ(boxes.shown[1].caption, "Error");
        }
        if (adapter.ndisBound()) {
            // Passes when the test never ran; if it did run, NDIS must have been stopped at that
            // time.
            EXPECT_TRUE(!ran || !ndisDuringTest) << c.settings;  // stopped around the test
            EXPECT_TRUE(host->ndisRunning()) << c.settings;       // and running again after
        }
    }
}

TEST_F(DiagAppTest, AdapterInformationTexts)
{
    const auto defaultList = adapterInfoDefaults();
    // In the map a text can be looked up by field wherever it stands in the list. at() throws for
    // a missing field, which fails the test.
    const std::map<int, std::string> defaults(defaultList.begin(), defaultList.end());
    // These are the texts before any adapter is read; they differ from the live ones in places,
    // such as "100Mbps" against "100 Mbps".
    EXPECT_EQ(defaults.at(kInfoVendorId), "4F56");
    EXPECT_EQ(defaults.at(kInfoDeviceId), "5120");
    EXPECT_EQ(defaults.at(kInfoEthernetAddress), "00 00 00 00 00 00");
    EXPECT_EQ(defaults.at(kInfoIoBase), "FFFF");
    EXPECT_EQ(defaults.at(kInfoMemoryBase), "FFFFFFFF");
    EXPECT_EQ(defaults.at(kInfoLinkSpeed), "100Mbps");

    struct Case {
        const char* settings;
        const char* speed;
        const char* duplex;
        const char* autonegotiation;
    };
    // The link setting changes speed and duplex only. With no link the duplex text still reads
    // "Half" and autonegotiation "Enable".
    const Case cases[] = {
        {"", "100 Mbps", "Full", "Enable"},
        {"link=10half", "10 Mbps", "Half", "Enable"},
        {"link=down", "No link..", "Half", "Enable"},
    };
    for (const Case& c : cases) {
        CAdapter adapter;
        start(adapter, c.settings);
        adapter.InitAdapter();
        const auto list = adapterInfoTexts(adapter);
        const std::map<int, std::string> texts(list.begin(), list.end());
        EXPECT_EQ(texts.at(kInfoIoBase), "E800");
        EXPECT_EQ(texts.at(kInfoMemoryBase), "00000000");
        EXPECT_EQ(texts.at(kInfoVendorId), "4F56");
        EXPECT_EQ(texts.at(kInfoDeviceId), "5120");
        EXPECT_EQ(texts.at(kInfoIrq), "11");
        // The space after the last byte is part of the expected live text; the default address has
        // none.
        EXPECT_EQ(texts.at(kInfoEthernetAddress), "00 40 05 51 20 01 ");
        EXPECT_EQ(texts.at(kInfoLinkSpeed), c.speed) << c.settings;
        EXPECT_EQ(texts.at(kInfoDuplex), c.duplex) << c.settings;
        EXPECT_EQ(texts.at(kInfoAutonegotiation), c.autonegotiation) << c.settings;
    }
}

// Needs no simulated host, as the command follows from the coordinates alone; 0 means that no
// picture was hit.
TEST(PictureStrip, ClicksByPosition)
{
    struct Case {
        int x, y, command;
    };
    // The points lie on and just beyond the edges: y hits at 1 and 64 but not at 0 or 65, x = 2 is
    // left of the first picture and 347 right of the last, and 69 falls in a gap.
    const Case cases[] = {
        {100, 30, kButtonMacTest}, {69, 30, 0},  {100, 65, 0},  {100, 0, 0},
        {3, 1, kButtonProperty},   {2, 30, 0},   {66, 64, kButtonProperty},
        {143, 30, kButtonTxRx},    {276, 30, kButtonAbout}, {346, 30, kButtonMainExit}, {347, 30, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pictureStripCommand(c.x, c.y), c.command) << c.x << "," << c.y;
}

}  // namespace
}  // namespace diag
