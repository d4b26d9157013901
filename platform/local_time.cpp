// Local time with the offset in force, and the DMI date text.
#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace platform {
namespace {

WallClock& wallClock() {
    static WallClock clock;
    return clock;
}

}  // namespace

void setWallClock(WallClock clock) { wallClock() = std::move(clock); }

std::chrono::system_clock::time_point wallClockNow() {
    return wallClock() ? wallClock()() : std::chrono::system_clock::now();
}

LocalTime localTimeAt(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(instant.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000);
    long long ms = sinceEpoch % 1000;
    if (ms < 0) {  // before 1970: the second before, and the milliseconds after it
        ms += 1000;
        --seconds;
    }
    ::tzset();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(ms);
    t.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return t;
}

LocalTime currentLocalTime() { return localTimeAt(wallClockNow()); }

std::string dmiDateText(const LocalTime& t) {
    const bool ahead = t.utcOffsetMinutes > 0;
    const unsigned offset = static_cast<unsigned>(ahead ? t.utcOffsetMinutes : -t.utcOffsetMinutes) % 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u.%06u%c%03u", static_cast<unsigned>(t.year) % 10000,
                  static_cast<unsigned>(t.month) % 100, static_cast<unsigned>(t.day) % 100,
                  static_cast<unsigned>(t.hour) % 100, static_cast<unsigned>(t.minute) % 100,
                  static_cast<unsigned>(t.second) % 100, static_cast<unsigned>(t.millisecond) % 1000 * 1000,
                  ahead ? '+' : '-', offset);
    return std::string(text, 25);
}

LocalTimeOverride::LocalTimeOverride(const char* zone, std::chrono::system_clock::time_point instant)
    : clock_(wallClock()) {
    if (const char* old = std::getenv("TZ")) {
        hadZone_ = true;
        zone_ = old;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
    setWallClock([instant] { return instant; });
}

LocalTimeOverride::~LocalTimeOverride() {
    setWallClock(std::move(clock_));
    if (hadZone_)
        ::setenv("TZ", zone_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace platform
