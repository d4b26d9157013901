/*
 * Keeps one program-wide timing profile. A TimingOverride replaces it for its own lifetime, so
 * overrides must end in reverse order.
 */
#include "diag/timing.h"

namespace diag {

namespace {
DiagTiming profileInForce;
}

const DiagTiming& timing() { return profileInForce; }
void setTiming(const DiagTiming& profile) { profileInForce = profile; }

TimingOverride::TimingOverride(const DiagTiming& profile) : previous_(profileInForce)
{
    profileInForce = profile;
}

TimingOverride::~TimingOverride() { profileInForce = previous_; }

}  // namespace diag
