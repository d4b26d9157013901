// The timing profile in force, its defaults, and the override that tests put in place.
#include "platform/timing.h"

namespace platform {

namespace {
TimingProfile profileInForce;
}

const TimingProfile& timing() { return profileInForce; }

void setTiming(const TimingProfile& profile) { profileInForce = profile; }

TimingProfile defaultTiming() { return TimingProfile{}; }

TimingOverride::TimingOverride(const TimingProfile& profile) : previous_(profileInForce)
{
    profileInForce = profile;
}

TimingOverride::~TimingOverride() { profileInForce = previous_; }

}  // namespace platform
