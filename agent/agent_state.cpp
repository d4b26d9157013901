// The agent's one state, and its reset to a fresh start: the driver closed, the connection to
// the Service Provider released and every field cleared.
#include "agent/agent_state.h"

#include "dmi/dmilink.h"

namespace agent {

AgentState& agentState()
{
    static AgentState state;
    return state;
}

void resetAgentState()
{
    AgentState& s = agentState();
    {
        std::lock_guard lock(s.adapterLock);
        s.driver.close();
        s.table = AdapterTable{};
        s.currentRow = 0;
    }
    if (s.connection != nullptr) {
        OpenConnection(s.connection, nullptr);
        ReleaseConnectionInfo(s.connection, 0);
        s.connection = nullptr;
    }
    s.managementHandle = 0;
    s.specLevel.clear();
    s.description.clear();
    s.componentId = 0;
    s.ciHandle = 0;
    s.retryCount = 0;
    s.reregisterFailures = 0;
    s.exitCode = 0;
    s.programFolder.clear();
}

}  // namespace agent
