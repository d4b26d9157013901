// The ovagent program itself: its failures, its single instance, and the whole road from the
// installer through boot to a management client reading the adapter's attributes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "agent/agent_shell.h"
#include "agent/registration.h"
#include "agent_fixture.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "platform/registry.h"
#include "platform/runservices.h"
#include "platform/single_instance.h"
#include "process_support.h"
#if defined(AGENT_WITH_SETUP)
#include "setup/setup_flow.h"
#include "setup/setup_texts.h"
#endif

namespace agenttest {
namespace {

namespace fs = std::filesystem;

constexpr int kGuardMs = 30000;

// Polls until the check holds; false when the guard ran out first (the test then fails).
template <typename Check>
bool eventually(Check check)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string textOf(const DmiString* s)
{
    if (s == nullptr || s->body == nullptr) return {};
    std::string t(s->body, s->size);
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

// A management client's view of the local SP.
class Client {
public:
    Client() { ok_ = DmiRegister(&h_) == 0; }
    ~Client()
    {
        if (ok_) DmiUnregister(h_);
    }
    bool ok() const { return ok_; }

    std::optional<DmiId> adapterComponent()
    {
        DmiString name{static_cast<std::uint32_t>(std::strlen(agent::kAdapterClassName) + 1),
                       const_cast<char*>(agent::kAdapterClassName)};
        DmiComponentList* list = nullptr;
        std::optional<DmiId> id;
        if (DmiListComponentsByClass(h_, DMI_FIRST, 0, 0, 0, 0, &name, nullptr, &list) == 0 && list != nullptr &&
            list->count > 0) {
            id = list->list[0].id;
        }
        ReleaseDmiComponentList(list, 0);
        return id;
    }

    // A get; the value's text or number in `value`.
    DmiErrorStatus get(DmiId comp, DmiId group, DmiId attribute, std::optional<std::int32_t> key, std::string& value)
    {
        DmiAttributeValues* keys = nullptr;
        if (key) {
            keys = DteAllocAttributeValues(1);
            keys->list[0].id = 1;
            keys->list[0].data.type = DMI_DATATYPE_INTEGER;
            keys->list[0].data.value.integer = *key;
        }
        DmiDataUnion* v = nullptr;
        const DmiErrorStatus status = DmiGetAttribute(h_, comp, group, attribute, keys, &v);
        DteFreeAttributeValues(keys, 1);
        value.clear();
        if (status == 0 && v != nullptr) {
            value = v->type == DMI_DATATYPE_DISPLAYSTRING ? textOf(v->value.str) : std::to_string(v->value.integer);
        }
        ReleaseDmiDataUnion(v, 0);
        return status;
    }

    // Walks a keyed group with First and Next; the key of each row, and the status that ended it.
    std::vector<std::int32_t> walk(DmiId comp, DmiId group, DmiErrorStatus& end)
    {
        std::vector<std::int32_t> keys;
        std::optional<std::int32_t> last;
        for (int guard = 0; guard < 20; ++guard) {
            DmiMultiRowRequest* request = NewDmiMultiRowRequest(1, 0, nullptr);
            DmiRowRequest& row = request->list[0];
            row.compId = comp;
            row.groupId = group;
            row.requestMode = last ? DMI_NEXT : DMI_FIRST;
            if (last) {
                row.keyList = DteAllocAttributeValues(1);
                row.keyList->list[0].id = 1;
                row.keyList->list[0].data.type = DMI_DATATYPE_INTEGER;
                row.keyList->list[0].data.value.integer = *last;
            }
            DmiMultiRowData* data = nullptr;
            end = DmiGetMultiple(h_, request, &data);
            ReleaseDmiMultiRowRequest(request, 0);
            bool found = false;
            if (end == 0 && data != nullptr && data->count > 0 && data->list[0].values != nullptr) {
                const DmiAttributeValues* values = data->list[0].values;
                for (std::uint32_t i = 0; i < values->count; ++i) {
                    if (values->list[i].id == 1) {
                        last = values->list[i].data.value.integer;
                        keys.push_back(*last);
                        found = true;
                    }
                }
            }
            ReleaseDmiMultiRowData(data, 0);
            if (!found) break;
        }
        return keys;
    }

    DmiErrorStatus set(DmiId comp, DmiId group, DmiId attribute, std::int32_t key)
    {
        DmiAttributeValues* keys = DteAllocAttributeValues(1);
        keys->list[0].id = 1;
        keys->list[0].data.type = DMI_DATATYPE_INTEGER;
        keys->list[0].data.value.integer = key;
        DmiDataUnion value{};
        value.type = DMI_DATATYPE_DISPLAYSTRING;
        char text[] = "00:00:00:00:00:00";
        DmiString s{sizeof text, text};
        value.value.str = &s;
        const DmiErrorStatus status = DmiSetAttribute(h_, comp, group, attribute, keys, DMI_SET, &value);
        DteFreeAttributeValues(keys, 1);
        return status;
    }

private:
    DmiHandle h_ = 0;
    bool ok_ = false;
};

// Variables set for the programs this process starts itself, put back at the end.
class EnvironmentScope {
public:
    explicit EnvironmentScope(const std::map<std::string, std::string>& env)
    {
        for (const auto& [name, value] : env) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~EnvironmentScope()
    {
        for (const auto& [name, old] : saved_) {
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class Program : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        socket_ = dir_->path() + "/sp.sock";
        env_ = {{"VELT_ADAPTER_SIM", "adapters=2"},
                {"DMISPD_SOCKET", socket_},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"XDG_RUNTIME_DIR", dir_->path()}};
        ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
    }
    void TearDown() override
    {
        agent_.reset();
        sp_.reset();
        ::unsetenv("DMISPD_SOCKET");
        AgentTest::TearDown();
    }

    std::string log(const char* name) const { return dir_->path() + "/" + name + ".log"; }

    void startSp()
    {
        sp_ = std::make_unique<ChildProcess>(DMISPD_PROGRAM,
                                             std::vector<std::string>{"--data", dir_->path() + "/spdata",
                                                                      "--socket", socket_, "--no-tcp"},
                                             env_, log("dmispd"));
        ASSERT_TRUE(sp_->started());
        ASSERT_TRUE(eventually([] { return Client().ok(); })) << readText(log("dmispd"));
    }

    void startAgent(const std::string& program = OVAGENT_PROGRAM)
    {
        agent_ = std::make_unique<ChildProcess>(program, std::vector<std::string>{}, env_, log("ovagent"));
        ASSERT_TRUE(agent_->started());
    }

    std::string socket_;
    std::map<std::string, std::string> env_;
    std::unique_ptr<ChildProcess> sp_;
    std::unique_ptr<ChildProcess> agent_;
};

TEST_F(Program, FailuresAtStartNameTheirCauseAndEndTheProgramWithAnError)
{
    const std::string missingFile = dir_->path() + "/no-such.sim";
    const std::string missingSegment = dir_->path() + "/no/such/segment";
    struct Case {
        unsigned keys;
        std::string variable, value;
        std::string box;
    } const cases[] = {
        {0, "VELT_ADAPTER_SIM", "adapters=2",
         "Dmi Failure: No any ORVA PCI Network Card on this system. Program will terminate."},
        {2, "VELT_ADAPTER_SIM", "adapters=2;driver=missing", "Dmi VXD Failure: Failed on dyovdmi.vxd\n"},
        // The simulated machine's own message follows the box's text.
        {2, "VELT_ADAPTER_SIM", "adapters=2;adapterz=3",
         "Dmi VXD Failure: Failed on dyovdmi.vxd bad adapter simulation setting \"adapterz=3\""},
        {2, "VELT_ADAPTER_SIM_FILE", missingFile,
         "Dmi VXD Failure: Failed on dyovdmi.vxd cannot read the adapter simulation file " + missingFile},
        {2, "VELT_SEGMENT_DIR", missingSegment,
         "Dmi VXD Failure: Failed on dyovdmi.vxd cannot create the segment folder " + missingSegment},
    };
    for (const Case& c : cases) {
        addNetKeys(c.keys);
        std::map<std::string, std::string> env = env_;
        env[c.variable] = c.value;
        fs::remove(log("ovagent"));
        agent_ = std::make_unique<ChildProcess>(OVAGENT_PROGRAM, std::vector<std::string>{}, env, log("ovagent"));
        ASSERT_TRUE(agent_->started());
        EXPECT_EQ(agent_->wait(kGuardMs), agent::kFatalExitCode) << c.value;
        EXPECT_NE(readText(log("ovagent")).find(c.box), std::string::npos) << readText(log("ovagent"));
    }
}

TEST_F(Program, ASecondStartEndsAtOnceAndASignalStopsTheFirst)
{
    addNetKeys(2);  // no SP: the first instance keeps retrying
    startAgent();
    ASSERT_TRUE(eventually([] { return platform::SingleInstance(agent::kInstanceName).anotherInstanceRunning(); }));
    ChildProcess second(OVAGENT_PROGRAM, {}, env_, log("second"));
    EXPECT_EQ(second.wait(kGuardMs), 0);
    EXPECT_EQ(readText(log("second")).find("ovagent:"), std::string::npos);
    EXPECT_TRUE(agent_->running());
    agent_->terminate();
    EXPECT_EQ(agent_->wait(kGuardMs), 0);
    EXPECT_EQ(readText(log("ovagent")).find("ovagent:"), std::string::npos) << readText(log("ovagent"));
}

TEST_F(Program, AManagementClientReadsTheAdaptersThroughTheServiceProvider)
{
    addNetKeys(2);
    startSp();
    startAgent();
    std::optional<DmiId> comp;
    ASSERT_TRUE(eventually([&] { return (comp = Client().adapterComponent()).has_value(); }))
        << readText(log("ovagent"));
    Client client;
    std::string value;
    ASSERT_TRUE(eventually([&] { return client.get(*comp, 4, 2, 1, value) == 0; })) << readText(log("ovagent"));
    EXPECT_EQ(value, kFixtureMac);
    DmiErrorStatus end = 0;
    EXPECT_EQ(client.walk(*comp, 4, end), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(end, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
    ASSERT_EQ(client.get(*comp, 6, 2, 1, value), 0u);
    EXPECT_FALSE(value.empty());
    ASSERT_EQ(client.get(*comp, 12, 1, std::nullopt, value), 0u);
    EXPECT_EQ(value, "OV5120.VXD");
    EXPECT_EQ(client.set(*comp, 4, 2, 1), static_cast<DmiErrorStatus>(DMIERR_ILLEGAL_TO_SET));

    agent_->terminate();
    EXPECT_EQ(agent_->wait(kGuardMs), 0);
    EXPECT_EQ(client.get(*comp, 4, 2, 1, value), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
}

#if defined(AGENT_WITH_SETUP)
class InstantWindow final : public setup::SetupWindowPort {
public:
    void showFailure(const std::string& text, const std::string&) override { failures.push_back(text); }
    void progressChanged() override {}
    void filesHandled() override { flow->startRegistryStep(); }
    setup::SetupFlow* flow = nullptr;
    std::vector<std::string> failures;
};

std::vector<std::string> runSetup(setup::SetupMode mode, const std::string& source, const std::string& system)
{
    setup::SetupPlaces places;
    places.sourceFolder = source;
    places.systemFolder = system;
    InstantWindow window;
    setup::SetupFlow flow(mode, places, platform::Registry::openDefault(), window);
    window.flow = &flow;
    flow.start();
    flow.wait();
    return window.failures;
}

TEST_F(Program, InstallBootQueryAndUninstall)
{
    addNetKeys(2);
    platform::Registry registry = platform::Registry::openDefault();
    std::string error;
    ASSERT_TRUE(platform::prepareSystemPlaces(registry, error)) << error;
    const std::string system = windir_ + "/SYSTEM/";
    EXPECT_TRUE(runSetup(setup::SetupMode::Install, std::string(AGENT_STAGE_DIR) + "/", system).empty());
    ASSERT_TRUE(fs::exists(system + "ovagent.exe"));
    ASSERT_TRUE(fs::exists(system + "orva.mif"));

    startSp();
    // Boot: the RunServices step starts the installed agent, which adds its component from the
    // orva.mif beside it.
    const EnvironmentScope environment(env_);
    std::vector<platform::ServiceStart> starts;
    ASSERT_EQ(platform::startRunServices(registry, starts), platform::RegStatus::Ok);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].valueName, setup::kRunServicesValue);
    ASSERT_GT(starts[0].pid, 0) << starts[0].error;
    std::optional<DmiId> comp;
    const bool listed = eventually([&] { return (comp = Client().adapterComponent()).has_value(); });
    if (listed) {
        Client client;
        std::string value;
        EXPECT_TRUE(eventually([&] { return client.get(*comp, 4, 3, 2, value) == 0; }));
        EXPECT_EQ(value, "00:40:05:51:20:02");
    }
    ::kill(starts[0].pid, SIGTERM);
    EXPECT_EQ(waitForPid(starts[0].pid, kGuardMs), 0);
    ASSERT_TRUE(listed);

    EXPECT_TRUE(runSetup(setup::SetupMode::Uninstall, system, system).empty());
    for (std::string_view name : setup::kSetupFiles) EXPECT_FALSE(fs::exists(system + std::string(name))) << name;
    starts.clear();
    platform::startRunServices(registry, starts);
    EXPECT_TRUE(starts.empty());
}
#endif

}  // namespace
}  // namespace agenttest
