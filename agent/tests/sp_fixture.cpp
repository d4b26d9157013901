// The agent tests' in-process Service Provider, on a private socket and data folder, and the
// registrar that records what the agent registers and unregisters.
#include "sp_fixture.h"

#include <cstdlib>
#include <cstring>

#include "agent/agent_state.h"
#include "dmi/dmilink.h"

namespace agenttest {

namespace {

// Takes the place of the client library's registration. The call is recorded before the answer is
// chosen, so refused attempts count too.
DmiErrorStatus recordRegister(DmiRegisterInfo* info, DmiHandle* ciHandle, DmiString** specLevel)
{
    RecordedRegistration& r = recorded();
    std::lock_guard lock(r.mutex);
    ++r.registers;
    r.componentId = info->compId;
    r.access.clear();
    // A null access list is recorded as an empty one; the pointer is tested before the count is
    // read.
    for (std::uint32_t i = 0; info->accessList != nullptr && i < info->accessList->count; ++i) {
        r.access.emplace_back(info->accessList->list[i].groupId, info->accessList->list[i].attributeId);
    }
    r.allEntryPoints = info->ciGetAttribute && info->ciGetNextAttribute && info->ciReserveAttribute &&
                       info->ciReleaseAttribute && info->ciSetAttribute && info->ciAddRow && info->ciDeleteRow;
    // Notified with the mutex held; a waiting test checks its own condition again after waking.
    r.changed.notify_all();
    // On a refusal neither the handle nor the level is written.
    if (r.answer != 0) return r.answer;
    *ciHandle = r.nextHandle;
    *specLevel = NewDmiStringFromText("V2.0 test registrar", 0, nullptr);
    return 0;
}

DmiErrorStatus recordUnregister(DmiHandle ciHandle)
{
    RecordedRegistration& r = recorded();
    std::lock_guard lock(r.mutex);
    ++r.unregisters;
    r.lastUnregistered = ciHandle;
    // Wakes the shut-down test, which waits for this count while a callback is still held.
    r.changed.notify_all();
    return 0;
}

}  // namespace

// One object for the whole process, because the registrar's free functions have no fixture to
// reach. It outlives each test, which is why SetUp clears it.
RecordedRegistration& recorded()
{
    static RecordedRegistration r;
    return r;
}

agent::CiRegistrar recordingRegistrar() { return {&recordRegister, &recordUnregister}; }

void SpAgentTest::SetUp()
{
    AgentTest::SetUp();
    socket_ = dir_->path() + "/sp.sock";
    ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
    {
        RecordedRegistration& r = recorded();
        std::lock_guard lock(r.mutex);
        // nextHandle is left out: the tests do not change it and rely on its 77.
        r.registers = r.unregisters = 0;
        r.componentId = 0;
        r.access.clear();
        r.allEntryPoints = false;
        r.answer = 0;
        r.lastUnregistered = 0;
    }
    previous_ = agent::SetCiRegistrar(recordingRegistrar());
}

void SpAgentTest::TearDown()
{
    // The agent's state goes first, while its registrar and SP still exist. The SP is stopped
    // before the base class's TearDown because its data lies in the folder under dir_.
    agent::resetAgentState();
    agent::SetCiRegistrar(previous_);
    stopSp();
    ::unsetenv("DMISPD_SOCKET");
    AgentTest::TearDown();
}

void SpAgentTest::startSp()
{
    dmispd::ServerOptions o;
    // The same folder at each start within a test, so an SP that is stopped and started again
    // finds the components it had stored.
    o.dataDir = dir_->path() + "/spdata";
    o.socketPath = socket_;
    o.tcp = false;
    std::string error;
    sp_ = dmispd::Server::start(o, error);
    ASSERT_TRUE(sp_ != nullptr) << error;
}

void SpAgentTest::stopSp()
{
    // May be called with no SP running, as when TearDown follows a test that stopped its own.
    if (sp_) sp_->stop();
    sp_.reset();
}

std::vector<DmiId> SpAgentTest::adapterComponents()
{
    std::vector<DmiId> ids;
    DmiHandle h = 0;
    EXPECT_EQ(DmiRegister(&h), 0u);
    // The length counts the closing NUL.
    DmiString name{static_cast<std::uint32_t>(std::strlen(agent::kAdapterClassName) + 1),
                   const_cast<char*>(agent::kAdapterClassName)};
    DmiComponentList* list = nullptr;
    if (DmiListComponentsByClass(h, DMI_FIRST, 0, 0, 0, 0, &name, nullptr, &list) == 0 && list != nullptr) {
        for (std::uint32_t i = 0; i < list->count; ++i) ids.push_back(list->list[i].id);
    }
    ReleaseDmiComponentList(list, 0);
    DmiUnregister(h);
    return ids;
}

}  // namespace agenttest
