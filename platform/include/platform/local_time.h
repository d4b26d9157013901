// Local time as DMI dates give it, one rule for every program: the calendar fields and the
// milliseconds of an instant in the local time zone, and the offset from UTC that is in force at
// that instant (daylight saving time included, so that the date names the instant it was read
// at). The instant comes from a wall clock that tests may replace.
//
// A DMI date is 25 characters: "yyyymmddhhmmss.uuuuuu" (the microseconds are the milliseconds
// times 1000), then '+' and the minutes that local time is ahead of UTC, or '-' and the minutes
// that it is behind or equal (so UTC itself gives "-000"), three digits.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace platform {

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0;  // local time minus UTC
};

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Replaces the wall clock (tests only; an empty one restores the system's).
void setWallClock(WallClock clock);
std::chrono::system_clock::time_point wallClockNow();

// The local time of an instant in the zone that TZ (else the system) sets.
LocalTime localTimeAt(std::chrono::system_clock::time_point instant);
// The local time at wallClockNow().
LocalTime currentLocalTime();

// The 25-character DMI date of a local time.
std::string dmiDateText(const LocalTime& time);

// Scope guard for tests: the time zone TZ and the wall clock at a fixed instant, the previous
// ones put back when it ends.
class LocalTimeOverride {
public:
    LocalTimeOverride(const char* zone, std::chrono::system_clock::time_point instant);
    ~LocalTimeOverride();
    LocalTimeOverride(const LocalTimeOverride&) = delete;
    LocalTimeOverride& operator=(const LocalTimeOverride&) = delete;

private:
    bool hadZone_ = false;
    std::string zone_;
    WallClock clock_;
};

}  // namespace platform
