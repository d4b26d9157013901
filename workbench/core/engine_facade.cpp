// The engine facade that calls the linked engine, with its channel adapter, and the facade in use.
#include "workbench/engine_facade.h"

#include <array>
#include <new>

#include "engine/dte.h"
#include "engine/dte_channels.h"
#include "engine/dte_connection.h"
#include "engine/dte_database.h"
#include "engine/dte_handle.h"
#include "engine/dte_run.h"

namespace workbench {
namespace {

// Hands what the engine posts on one channel to the workbench's sink.
class ChannelAdapter final : public DteChannelSink {
public:
    ChannelSink* target = nullptr;

    // Returns false when the message was not delivered, either because there is no sink or because
    // memory ran out. The exception is caught here so that it does not travel into the engine's
    // code.
    bool post(std::uint32_t message, DteChannelPayload payload) override {
        ChannelSink* sink = target;
        if (!sink) return false;
        try {
            ChannelPayload out;
            out.wParam = payload.wParam;
            out.lParam = payload.lParam;
            out.line = std::move(payload.line);
            if (payload.browserUpdate) {
                // The engine's update and the workbench's are separate types, so the fields are
                // copied one by one into a new object that the sink then owns.
                out.browserUpdate = std::make_unique<BrowserUpdate>();
                out.browserUpdate->connectionId = payload.browserUpdate->connectionId;
                out.browserUpdate->database = payload.browserUpdate->database;
                out.browserUpdate->kind = payload.browserUpdate->kind;
                out.browserUpdate->componentId = payload.browserUpdate->componentId;
                out.browserUpdate->groupId = payload.browserUpdate->groupId;
            }
            return sink->post(message, std::move(out));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    void send(std::uint32_t message, const std::string& line) override {
        if (ChannelSink* sink = target) sink->send(message, line);
    }
};

class LinkedEngine final : public EngineFacade {
public:
    bool startup(std::uint32_t& status) override {
        DteStartupBlock block{};
        const bool ok = DteStartup(&block) != 0;
        status = block.words[4];
        return ok;
    }
    void shutdown() override { DteShutdown(); }
    void setOptionWord(std::uint16_t value) override { DteSetOptionWord(value); }
    std::string engineVersion() override { return DteGetEngineVersion(); }
    std::string errorText(std::uint32_t status) override { return DteErrorText(status); }
    std::uint16_t isTelRunning(std::uint32_t tel) override { return DteIsTelRunning(tel); }
    std::uint32_t handleCount(std::uint32_t handle) override { return DteHandleCount(handle); }
    void setAutoAlignment(std::uint16_t on) override { DteSetAutoAlignment(on); }
    std::string connectionTarget(void* connection) override {
        return DteGetConnectionTarget(static_cast<const DteConnection*>(connection));
    }
    bool subscribeChannel(std::uint32_t channel, ChannelSink* sink, std::uint32_t message) override {
        if (channel >= adapters_.size()) return false;
        adapters_[channel].target = sink;  // before the engine can post to it
        return DteSubscribeChannel(channel, &adapters_[channel], message) != 0;
    }
    void unsubscribeChannel(std::uint32_t channel) override {
        if (channel >= adapters_.size()) return;
        DteUnsubscribeChannel(channel);  // no engine thread is inside the adapter after this
        adapters_[channel].target = nullptr;
    }

private:
    std::array<ChannelAdapter, 7> adapters_{};
};

// Not owned; null means the built-in engine is used.
EngineFacade* gEngine = nullptr;

}  // namespace

std::unique_ptr<EngineFacade> makeLinkedEngine() { return std::make_unique<LinkedEngine>(); }

// The built-in engine is created on the first call that finds none set. It is a separate object
// from one returned by makeLinkedEngine, with its own channel adapters.
EngineFacade& engine() {
    if (gEngine) return *gEngine;
    static LinkedEngine linked;
    return linked;
}

// The caller keeps ownership and must leave the object alive while it is set; passing null brings
// back the built-in one.
void setEngine(EngineFacade* facade) { gEngine = facade; }

}  // namespace workbench
