// Tests of the agent's registration with the Service Provider: the first start, an installed
// component, refusals and retries, a missing file or SP, the groups served; orva.mif and its path.
#include "agent/registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agent/agent_state.h"
#include "dmi/dmilink.h"
#include "mif/mif.h"
#include "sp_fixture.h"

namespace agenttest {
namespace {

using Pairs = std::vector<std::pair<DmiId, DmiId>>;

// Fixture whose tests begin with a Service Provider already running in the process and the
// recording registrar in place. Each test drives the real registration code and then looks at it
// from two or three sides: the agent's own state, what recorded() was handed, and what the SP
// lists in adapterComponents().
class Registration : public SpAgentTest {
protected:
    void SetUp() override
    {
        // The base class goes first because startSp() needs the socket path and data folder that
        // it sets up.
        SpAgentTest::SetUp();
        startSp();
    }
};

TEST_F(Registration, AFirstStartAddsTheComponentAndRegistersItsThreeGroups)
{
    agent::AgentState& s = agent::agentState();
    ASSERT_EQ(agent::RegisterWithServiceProvider(), 0);
    EXPECT_NE(s.componentId, 0u);
    EXPECT_EQ(adapterComponents(), std::vector<DmiId>{s.componentId});
    // The handle's number is kept although its session is closed; the DmiGetVersion call further
    // down fails on it for that reason.
    EXPECT_NE(s.managementHandle, 0u);
    EXPECT_NE(s.connection, nullptr);
    EXPECT_FALSE(s.description.empty());
    EXPECT_EQ(s.specLevel, "V2.0 test registrar");  // the registration's level replaces the SP's
    // 77 is the recorder's nextHandle, given out whenever its answer is 0.
    EXPECT_EQ(s.ciHandle, 77u);
    {
        RecordedRegistration& r = recorded();
        // The lock ends with this block: recordUnregister takes the same non-recursive mutex, so
        // holding it across UnregisterFromServiceProvider would block.
        std::lock_guard lock(r.mutex);
        EXPECT_EQ(r.registers, 1);
        EXPECT_EQ(r.componentId, s.componentId);
        // Pairs of group and attribute id. Group 1 belongs to the component too, but the agent
        // does not register for it.
        EXPECT_EQ(r.access, (Pairs{{4, 0}, {6, 0}, {12, 0}}));
        EXPECT_TRUE(r.allEntryPoints);
    }
    // The management session is closed right after the registration.
    DmiString* level = nullptr;
    DmiString* description = nullptr;
    DmiFileTypeList* types = nullptr;
    EXPECT_NE(DmiGetVersion(s.managementHandle, &level, &description, &types), 0u);

    agent::UnregisterFromServiceProvider();
    EXPECT_EQ(s.ciHandle, 0u);
    EXPECT_EQ(s.connection, nullptr);
    std::lock_guard lock(recorded().mutex);
    EXPECT_EQ(recorded().unregisters, 1);
    EXPECT_EQ(recorded().lastUnregistered, 77u);
}

TEST_F(Registration, AnInstalledComponentIsUsedWithoutReadingTheFile)
{
    ASSERT_EQ(agent::RegisterWithServiceProvider(), 0);
    const DmiId first = agent::agentState().componentId;
    agent::UnregisterFromServiceProvider();
    agent::resetAgentState();
    // The reset state needs its folder again. With orva.mif then removed, the second registration
    // can succeed only by finding the component the SP already holds.
    agent::agentState().programFolder = programDir_;
    std::filesystem::remove(programDir_ + "/orva.mif");

    ASSERT_EQ(agent::RegisterWithServiceProvider(), 0);
    EXPECT_EQ(agent::agentState().componentId, first);
    EXPECT_EQ(adapterComponents(), std::vector<DmiId>{first});
    std::lock_guard lock(recorded().mutex);
    EXPECT_EQ(recorded().componentId, first);
}

TEST_F(Registration, ARefusedRegistrationKeepsNoConnectionAndTheRetryAddsNothingTwice)
{
    // The recorder still counts the call, then returns this error without writing a handle or
    // level.
    recorded().answer = DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    agent::AgentState& s = agent::agentState();
    EXPECT_EQ(agent::RegisterWithServiceProvider(), 1);
    EXPECT_EQ(s.connection, nullptr);
    EXPECT_EQ(s.ciHandle, 0u);
    // The component is installed before the registrar is asked, so its id outlives the refusal.
    // The retry must reuse it; a second installation would show as two entries in
    // adapterComponents().
    const DmiId installed = s.componentId;
    EXPECT_NE(installed, 0u);

    recorded().answer = 0;
    EXPECT_EQ(agent::RegisterWithServiceProvider(), 0);
    EXPECT_EQ(s.componentId, installed);
    EXPECT_EQ(adapterComponents(), std::vector<DmiId>{installed});
}

TEST_F(Registration, WithoutTheComponentFileNothingIsRegistered)
{
    std::filesystem::remove(programDir_ + "/orva.mif");
    EXPECT_EQ(agent::RegisterWithServiceProvider(), 1);
    EXPECT_EQ(agent::agentState().connection, nullptr);
    EXPECT_TRUE(adapterComponents().empty());
    std::lock_guard lock(recorded().mutex);
    // The failure comes before the registrar is reached, so not even a refused attempt is counted.
    EXPECT_EQ(recorded().registers, 0);
}

TEST_F(Registration, WithoutAServiceProviderNoSessionIsKept)
{
    stopSp();
    agent::AgentState& s = agent::agentState();
    EXPECT_EQ(agent::RegisterWithServiceProvider(), 1);
    EXPECT_EQ(s.connection, nullptr);
    EXPECT_EQ(s.managementHandle, 0u);
    // Unlike a refusal, which leaves an installed component behind, a missing SP leaves the id at
    // 0.
    EXPECT_EQ(s.componentId, 0u);
}

TEST_F(Registration, TheComponentsGroupsAreThoseTheAgentServes)
{
    ASSERT_EQ(agent::RegisterWithServiceProvider(), 0);
    DmiHandle h = 0;
    // The test opens a session of its own, since the agent has closed the one it registered with.
    ASSERT_EQ(DmiRegister(&h), 0u);
    DmiGroupList* groups = nullptr;
    ASSERT_EQ(DmiListGroups(h, DMI_FIRST, 0, 0, 0, agent::agentState().componentId, 0, &groups), 0u);
    std::vector<std::pair<DmiId, std::string>> seen;
    for (std::uint32_t i = 0; i < groups->count; ++i) {
        const DmiString* c = groups->list[i].className;
        std::string name(c->body, c->size);
        // The size of a DMI string may count the closing NUL. Then "DMTF|ComponentID|001" arrives
        // as 21 bytes, and one is dropped to compare equal.
        if (!name.empty() && name.back() == '\0') name.pop_back();
        seen.emplace_back(groups->list[i].id, name);
    }
    ReleaseDmiGroupList(groups, 0);
    const std::vector<std::pair<DmiId, std::string>> expected = {
        {1, "DMTF|ComponentID|001"},
        {4, agent::kAdapterClassName},
        {6, "ORVA|Network Adapter Driver|001"},
        {12, "ORVA|Network Adapter Port Driver|001"}};
    // Comparing vectors checks the order as well: groups come by ascending id.
    EXPECT_EQ(seen, expected);
    // Group id and its number of attributes. The ids must run from 1 without gaps, so group 12 has
    // exactly 1 and 2.
    for (const auto& [group, count] : {std::pair<DmiId, std::uint32_t>{4, 13}, {6, 8}, {12, 2}}) {
        DmiAttributeList* attributes = nullptr;
        ASSERT_EQ(DmiListAttributes(h, DMI_FIRST, 0, 0, 0, agent::agentState().componentId, group, 0, &attributes), 0u);
        EXPECT_EQ(attributes->count, count) << group;
        for (std::uint32_t i = 0; i < attributes->count; ++i) EXPECT_EQ(attributes->list[i].id, i + 1) << group;
        ReleaseDmiAttributeList(attributes, 0);
    }
    DmiUnregister(h);
}

TEST(ComponentFile, CompilesWithoutMessages)
{
    TempDir dir;
    const std::string mif = dir.path() + "/orva.mif";
    // The compiled orva.bif is written beside its source, so a copy in a temporary folder is
    // compiled.
    std::filesystem::copy_file(AGENT_MIF_PATH, mif);
    EXPECT_EQ(MifCompileFile(mif.c_str(), nullptr), kMifCompileWritten);
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/orva.bif"));
}

TEST(MifPath, StandsBesideTheProgramUnlessTooLong)
{
    agent::resetAgentState();
    agent::agentState().programFolder = "/opt/orva";
    EXPECT_EQ(agent::BuildMifPath(), "/opt/orva/orva.mif");
    // 251 characters; the nine of "/orva.mif" would make 260, which BuildMifPath takes as too
    // long, putting "?" in place of the file name.
    const std::string longFolder = "/" + std::string(250, 'd');
    agent::agentState().programFolder = longFolder;
    EXPECT_EQ(agent::BuildMifPath(), longFolder + "/?");
    // With no folder set, the path falls back to the folder of the running executable.
    agent::agentState().programFolder.clear();
    EXPECT_EQ(agent::BuildMifPath(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/orva.mif");
}

}  // namespace
}  // namespace agenttest
