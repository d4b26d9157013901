// A Service Provider in the test process, on a private socket and data folder, and a
// component-interface registrar that records what the agent registers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agent/registration.h"
#include "agent_fixture.h"
#include "dmispd/server.h"

namespace agenttest {

struct RecordedRegistration {
    std::mutex mutex;
    std::condition_variable changed;
    int registers = 0;
    int unregisters = 0;
    DmiId componentId = 0;
    std::vector<std::pair<DmiId, DmiId>> access;
    bool allEntryPoints = false;
    DmiErrorStatus answer = 0;  // what registration answers
    DmiHandle nextHandle = 77;
    DmiHandle lastUnregistered = 0;
};

RecordedRegistration& recorded();
agent::CiRegistrar recordingRegistrar();

class SpAgentTest : public AgentTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void startSp();
    void stopSp();
    // The components of the adapter's class that the SP lists, seen by a session of the test.
    std::vector<DmiId> adapterComponents();

    std::string socket_;
    std::unique_ptr<dmispd::Server> sp_;
    agent::CiRegistrar previous_{};
};

}  // namespace agenttest
