// The ovagent program itself: its failures, its single instance, and the whole road from the
// installer through boot to a management client reading the adapter's attributes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/prctl.h>
#include <thread>

#include "agent/agent_shell.h"
#include "agent/registration.h"
#include "agent_fixture.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "platform/single_instance.h"
#include "process_support.h"

namespace agenttest {
namespace {

namespace fs = std::filesystem;

// Runs the real agent, service provider and installer programs as child processes and checks them
// from outside, through exit codes, log files and a management client. Program gives the children
// a private socket and environment, and ReadmeRoad swaps in an untouched Windows folder and
// registry. The programs come up in their own time, so tests poll with eventually() for a visible
// effect before they rely on it. The usual order is registry keys, service provider, agent, then
// client, and the teardown stops the agent before the provider.
constexpr int kGuardMs = 30000;

// Polls until the check holds; false when the guard ran out first (the test then fails).
template <typename Check>
bool eventually(Check check)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    // The check runs before the clock is looked at, so it is tried at least once and a condition
    // that already holds costs no sleep. The guard does not interrupt a check that is itself slow.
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
    // The size may include the terminator, which would make the text differ from a literal.
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

// A management client's view of the local SP.
class Client {
public:
    // Registration fails while no service provider answers. That is no error here: ok() reports
    // it, which lets startSp poll with throwaway clients.
    Client() { ok_ = DmiRegister(&h_) == 0; }
    ~Client()
    {
        if (ok_) DmiUnregister(h_);
    }
    bool ok() const { return ok_; }

    std::optional<DmiId> adapterComponent()
    {
        // The length counts the terminating NUL. The cast is needed because DmiString holds a
        // pointer to non-const text.
        DmiString name{static_cast<std::uint32_t>(std::strlen(agent::kAdapterClassName) + 1),
                       const_cast<char*>(agent::kAdapterClassName)};
        DmiComponentList* list = nullptr;
        std::optional<DmiId> id;
        if (DmiListComponentsByClass(h_, DMI_FIRST, 0, 0, 0, 0, &name, nullptr, &list) == 0 && list != nullptr &&
            list->count > 0) {
            // The first match is enough; the id is copied out before the list is released.
            id = list->list[0].id;
        }
        ReleaseDmiComponentList(list, 0);
        return id;
    }

    // A get; the value's text or number in `value`.
    DmiErrorStatus get(DmiId comp, DmiId group, DmiId attribute, std::optional<std::int32_t> key, std::string& value)
    {
        // Stays null without a key, which sends the request with no key list, as the one-row group
        // 12 is read.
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
        // Clears the result of an earlier call, so a failed get leaves an empty text and not a
        // stale value.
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
        // Caps the walk at 20 requests, so a provider that never reports an end cannot hang the
        // test. Two adapters take three: First gives key 1, Next after 1 gives 2, and Next after 2
        // gives the status that lands in `end`.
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
            // The request is built anew for each step; `row` refers into it and must not be used
            // after this.
            ReleaseDmiMultiRowRequest(request, 0);
            bool found = false;
            if (end == 0 && data != nullptr && data->count > 0 && data->list[0].values != nullptr) {
                const DmiAttributeValues* values = data->list[0].values;
                for (std::uint32_t i = 0; i < values->count; ++i) {
                    // Attribute 1 is the key column. Its value is both the result and the starting
                    // point of the next request.
                    if (values->list[i].id == 1) {
                        last = values->list[i].data.value.integer;
                        keys.push_back(*last);
                        found = true;
                    }
                }
            }
            ReleaseDmiMultiRowData(data, 0);
            // A reply without a key also ends the walk, since there would be nothing to continue
            // from.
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
        // The value and its text live on the stack and are only lent to the call; the key list
        // comes from the library's allocator and is freed below. `sizeof text` is 18: 17
        // characters and the NUL.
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

class Program : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        socket_ = dir_->path() + "/sp.sock";
        // These entries are laid over this process's environment when a child starts, so the
        // registry, lock folder and Windows folder set by the base class reach the children too.
        // The socket is also set in this process, for the Client objects in the tests.
        env_ = {{"VELT_ADAPTER_SIM", "adapters=2"},
                {"DMISPD_SOCKET", socket_},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"XDG_RUNTIME_DIR", dir_->path()}};
        ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
    }
    void TearDown() override
    {
        // Destroying a ChildProcess kills a child that still runs. Both must be gone before the
        // base class deletes the folder with their socket, logs and data.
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
        // A started process is not yet listening, so this waits until a client can register. On
        // failure the provider's log is printed.
        ASSERT_TRUE(eventually([] { return Client().ok(); })) << readText(log("dmispd"));
    }

    void startAgent(const std::string& program = OVAGENT_PROGRAM)
    {
        agent_ = std::make_unique<ChildProcess>(program, std::vector<std::string>{}, env_, log("ovagent"));
        // Shows only that the process was created; a test has to poll for what the agent does
        // next.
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
        // How many network keys to add before this start. Keys stay in the hive from case to case,
        // so the case with 0 has to come first.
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
        // Changes this case's copy of the environment only. In the last two cases the base setting
        // "adapters=2" is still there next to the extra variable.
        env[c.variable] = c.value;
        // The log is opened for appending; without this, the text of an earlier case could satisfy
        // the search below.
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
    // The second start must wait until the first holds the instance, or either of the two could
    // win.
    ASSERT_TRUE(eventually([] { return platform::SingleInstance(agent::kInstanceName).anotherInstanceRunning(); }));
    ChildProcess second(OVAGENT_PROGRAM, {}, env_, log("second"));
    // Finding another instance counts as a normal end, with code 0 and no "ovagent:" message in
    // the log.
    EXPECT_EQ(second.wait(kGuardMs), 0);
    EXPECT_EQ(readText(log("second")).find("ovagent:"), std::string::npos);
    EXPECT_TRUE(agent_->running());
    agent_->terminate();
    // Code 0 shows that the agent handled SIGTERM and ended by itself; death by the signal would
    // read as 128 + 15 = 143.
    EXPECT_EQ(agent_->wait(kGuardMs), 0);
    EXPECT_EQ(readText(log("ovagent")).find("ovagent:"), std::string::npos) << readText(log("ovagent"));
}

TEST_F(Program, AManagementClientReadsTheAdaptersThroughTheServiceProvider)
{
    addNetKeys(2);
    startSp();
    startAgent();
    std::optional<DmiId> comp;
    // Each try registers a new client, and the id found is stored in `comp` by the check itself.
    ASSERT_TRUE(eventually([&] { return (comp = Client().adapterComponent()).has_value(); }))
        << readText(log("ovagent"));
    Client client;
    std::string value;
    // The component can be listed before the agent is ready to answer for it, so the first read is
    // polled as well.
    ASSERT_TRUE(eventually([&] { return client.get(*comp, 4, 2, 1, value) == 0; })) << readText(log("ovagent"));
    EXPECT_EQ(value, kFixtureMac);
    DmiErrorStatus end = 0;
    EXPECT_EQ(client.walk(*comp, 4, end), (std::vector<std::int32_t>{1, 2}));
    // The walk must end because the rows ran out, not because of some other error or the cap of 20
    // requests.
    EXPECT_EQ(end, static_cast<DmiErrorStatus>(DMIERR_ROW_NOT_FOUND));
    ASSERT_EQ(client.get(*comp, 6, 2, 1, value), 0u);
    EXPECT_FALSE(value.empty());
    ASSERT_EQ(client.get(*comp, 12, 1, std::nullopt, value), 0u);
    EXPECT_EQ(value, "OV5120.VXD");
    EXPECT_EQ(client.set(*comp, 4, 2, 1), static_cast<DmiErrorStatus>(DMIERR_ILLEGAL_TO_SET));

    agent_->terminate();
    EXPECT_EQ(agent_->wait(kGuardMs), 0);
    // The component is still known to the provider after the agent has gone, so the error concerns
    // the missing agent and not an unknown id.
    EXPECT_EQ(client.get(*comp, 4, 2, 1, value), static_cast<DmiErrorStatus>(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED));
}

TEST_F(Program, ARestartedServiceProviderIsServedAgain)
{
    addNetKeys(2);
    startSp();
    startAgent();
    std::optional<DmiId> comp;
    std::string value;
    ASSERT_TRUE(eventually([&] {
        // A client per try, so no handle is carried over from one provider process to the next.
        comp = Client().adapterComponent();
        return comp && Client().get(*comp, 4, 2, 1, value) == 0;
    })) << readText(log("ovagent"));

    // The SP restarts with its stored database; the agent registers again on its own.
    sp_->terminate();
    // The old provider has to be gone before the new one takes over the same socket and data
    // folder.
    ASSERT_EQ(sp_->wait(kGuardMs), 0);
    startSp();
    // Uses the id from before the restart, so this passes only if the stored component kept its id
    // and the agent has registered with the new provider.
    EXPECT_TRUE(eventually([&] { return Client().get(*comp, 4, 2, 1, value) == 0; })) << readText(log("ovagent"));
    EXPECT_EQ(value, kFixtureMac);
    // The recovery must come from the same agent process, not from a new start.
    EXPECT_TRUE(agent_->running());
    agent_->terminate();
    EXPECT_EQ(agent_->wait(kGuardMs), 0);
}

// What a program printed, and how it ended.
struct Finished {
    // Stays -1 when the program could not be started or outlived the guard.
    int status = -1;
    std::string output;
};

// The README's road on a fresh machine: a Windows folder and a registry that nothing has touched.
class ReadmeRoad : public Program {
protected:
    void SetUp() override
    {
        Program::SetUp();
        // The agent that runservices starts outlives runservices; as its subreaper this process
        // can wait for it.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        fresh_ = dir_->path() + "/fresh";
        fs::create_directories(fresh_);
        // Only the parent folder exists at this point; the programs under test have to make the
        // Windows folder and the hive. These entries override the ones inherited from the fixture,
        // whose prepared machine is therefore not used by the children.
        env_["windir"] = fresh_ + "/WINDOWS";
        env_["VELT_REGISTRY"] = fresh_ + "/registry.hive";
    }

    Finished run(const std::string& program, const std::vector<std::string>& arguments)
    {
        const std::string output = fresh_ + "/output.log";
        // Each run starts with an empty file, so the output holds this run's text alone.
        fs::remove(output);
        ChildProcess child(program, arguments, env_, output);
        Finished f;
        // Waits for the end before reading, so the output of the program is complete.
        f.status = child.wait(kGuardMs);
        f.output = readText(output);
        return f;
    }

    std::string fresh_;
};

TEST_F(ReadmeRoad, PrepareInstallBootListReadAndUninstall)
{
    const Finished prepared = run(RUNSERVICES_PROGRAM, {"--prepare"});
    // The folders must exist before the installer runs, and the provider is started in between so
    // that it is up for the installation and the boot.
    ASSERT_EQ(prepared.status, 0) << prepared.output;
    startSp();
    const Finished installed = run(std::string(AGENT_STAGE_DIR) + "/ovsetup.exe", {});
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find("DMI 2.0 Install OK!"), std::string::npos) << installed.output;

    // Boot: runservices starts the installed agent, which adds its component and registers.
    const Finished booted = run(RUNSERVICES_PROGRAM, {});
    ASSERT_EQ(booted.status, 0) << booted.output;
    const std::size_t at = booted.output.find("as process ");
    ASSERT_NE(at, std::string::npos) << booted.output;
    // Skips the 11 characters of "as process "; the conversion stops at the first character that
    // is no digit.
    const pid_t agent = static_cast<pid_t>(std::stol(booted.output.substr(at + 11)));
    Finished listed;
    ASSERT_TRUE(eventually([&] {
        listed = run(DMICTL_PROGRAM, {"list"});
        // The command is repeated until the agent has registered, and the last listing is kept for
        // the checks below.
        return listed.output.find("instrumentation") != std::string::npos;
    })) << listed.output;
    EXPECT_NE(listed.output.find("\"ORVA OV5120 PCI Fast Ethernet Adapter\""), std::string::npos) << listed.output;
    // The search starts at "instrumentation", so it finds the id that follows that word and not
    // one of a component listed earlier. The 10 skipped below are the length of "component ".
    const std::size_t component = listed.output.find("component ", listed.output.find("instrumentation"));
    ASSERT_NE(component, std::string::npos) << listed.output;
    const std::string id = std::to_string(std::stoul(listed.output.substr(component + 10)));

    // The second adapter's address, and every attribute of the first adapter's driver.
    const Finished address = run(DMICTL_PROGRAM, {"get", "--component", id, "--group", "4", "--attribute", "2",
                                                  "--key", "1=i:2"});
    EXPECT_EQ(address.status, 0) << address.output;
    // The key "1=i:2" means attribute 1 with the integer 2, hence the address ending in 02.
    EXPECT_NE(address.output.find("= \"00:40:05:51:20:02\""), std::string::npos) << address.output;
    // Without --attribute the command reads the whole group; the text looked for below is
    // attribute 8, the last one the callback tests read there.
    const Finished driver = run(DMICTL_PROGRAM, {"get", "--component", id, "--group", "6", "--key", "1=i:1"});
    EXPECT_EQ(driver.status, 0) << driver.output;
    EXPECT_NE(driver.output.find("\"Network Device Interface Specification\""), std::string::npos) << driver.output;

    ::kill(agent, SIGTERM);
    // The agent was started by runservices, not by this test. It can be waited for only because
    // SetUp made this process the subreaper, which adopts it once runservices has ended.
    EXPECT_EQ(waitForPid(agent, kGuardMs), 0);

    const std::string system = fresh_ + "/WINDOWS/SYSTEM/";
    // Runs the installed copy of the installer, after the agent has ended.
    const Finished removed = run(system + "ovsetup.exe", {"UNINSTALL"});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_NE(removed.output.find("DMI 2.0 Uninstall OK!"), std::string::npos) << removed.output;
    // Nothing may remain, including the installer that was just running from this folder.
    EXPECT_TRUE(fs::is_empty(system));
    const Finished after = run(RUNSERVICES_PROGRAM, {});
    // The uninstall must also have removed the start entry, so another boot finds nothing to run.
    EXPECT_NE(after.output.find("nothing registered to start"), std::string::npos) << after.output;
}

}  // namespace
}  // namespace agenttest
