// The wire that the simulated chips send frames onto and take frames from. A frame on the
// wire carries its 4 CRC bytes. A wire delivers each frame to every other attached station,
// never back to its sender.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace drivers {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A frame arrives from the wire (may be called on any thread).
    virtual void deliverFrame(std::span<const std::uint8_t> frame) = 0;
};

class Wire {
public:
    virtual ~Wire() = default;
    virtual void attach(FrameSink& station) = 0;
    virtual void detach(FrameSink& station) = 0;
    // Called by a station without any lock of its own held.
    virtual void send(const FrameSink& from, std::span<const std::uint8_t> frame) = 0;
};

// Stations in one process joined by one wire.
class LoopbackWire final : public Wire {
public:
    void attach(FrameSink& station) override;
    void detach(FrameSink& station) override;
    void send(const FrameSink& from, std::span<const std::uint8_t> frame) override;

private:
    std::mutex mutex_;  // held while a frame is delivered, so a station detaches safely
    std::vector<FrameSink*> stations_;
};

}  // namespace drivers
