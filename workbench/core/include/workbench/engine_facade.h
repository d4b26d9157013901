// The engine calls the workbench makes, behind one interface so that tests can inject a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "workbench/channel_sink.h"

namespace workbench {

class EngineFacade {
public:
    virtual ~EngineFacade() = default;

    // DteStartup with a zeroed start-up block: true when the engine started; status := word 4.
    virtual bool startup(std::uint32_t& status) = 0;
    virtual void shutdown() = 0;
    virtual void setOptionWord(std::uint16_t value) = 0;
    virtual std::string engineVersion() = 0;
    virtual std::string errorText(std::uint32_t status) = 0;

    // Nonzero while the TEL (0: any run) has commands in flight or executors busy.
    virtual std::uint16_t isTelRunning(std::uint32_t tel) = 0;
    virtual std::uint32_t handleCount(std::uint32_t handle) = 0;
    virtual void setAutoAlignment(std::uint16_t on) = 0;
    // The system name of an engine connection.
    virtual std::string connectionTarget(void* connection) = 0;

    virtual bool subscribeChannel(std::uint32_t channel, ChannelSink* sink, std::uint32_t message) = 0;
    virtual void unsubscribeChannel(std::uint32_t channel) = 0;
};

// The engine linked into this program.
std::unique_ptr<EngineFacade> makeLinkedEngine();

// The facade in use; install one (not owned) at start-up; null restores a facade of the linked
// engine.
EngineFacade& engine();
void setEngine(EngineFacade* facade);

}  // namespace workbench
