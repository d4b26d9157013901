// A wire joining stations in one process: a frame sent reaches every other station.
#include <algorithm>

#include "drivers/wire.h"

namespace drivers {

void LoopbackWire::attach(FrameSink& station)
{
    std::lock_guard lock(mutex_);
    stations_.push_back(&station);
}

void LoopbackWire::detach(FrameSink& station)
{
    std::lock_guard lock(mutex_);
    stations_.erase(std::remove(stations_.begin(), stations_.end(), &station), stations_.end());
}

void LoopbackWire::send(const FrameSink& from, std::span<const std::uint8_t> frame)
{
    std::lock_guard lock(mutex_);
    for (FrameSink* station : stations_) {
        if (station != &from) station->deliverFrame(frame);
    }
}

}  // namespace drivers
