// DMI dates: the validity test and the current date from the clock.
#include <gtest/gtest.h>

#include <ctime>

#include "model.h"
#include "platform/local_time.h"

namespace {

TEST(MifDate, ValidityTable) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"00000000000000.000000+000", true},
        {"19991231235959.123456-300", true},
        {"****************.******+***", false},  // 27 characters
        {"**************.******+***", true},
        {"1999**31235959.123456+060", true},     // a month of two '*'
        {"1999*131235959.123456+060", false},    // a field mixing '*' and digits
        {"19991231235959.123456*060", false},    // '*' in the sign field
        {"19991231235959.123456 060", false},
        {"19991231235959,123456+060", false},
        {"1999123123595.1234567+060", false},
        {"0000000000000.000000+000", false},     // 24 characters
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MifIsValidDate(c.text), c.valid) << c.text;
}

TEST(MifDate, CurrentDateFromTheClock) {
    struct Case {
        MifLocalTime time;
        const char* expected;
    } cases[] = {
        {{2024, 3, 7, 9, 5, 1, 42, 60}, "20240307090501.042000+060"},
        {{1999, 12, 31, 23, 59, 59, 999, -300}, "19991231235959.999000-300"},
        {{2000, 1, 1, 0, 0, 0, 0, 0}, "20000101000000.000000-000"},  // UTC takes '-'
        {{2001, 6, 15, 12, 0, 0, 5, 330}, "20010615120000.005000+330"},
    };
    for (const Case& c : cases) {
        MifSetDateClock([t = c.time] { return t; });
        EXPECT_EQ(MifCurrentDate(), c.expected);
    }
    MifSetDateClock(nullptr);
    EXPECT_TRUE(MifIsValidDate(MifCurrentDate()));
}

// Without a clock of its own the compiler reads the local time by the shared rule: the offset in
// force at the instant, daylight saving time included.
TEST(MifDate, TheSystemDateTakesTheOffsetInForceInSummerAndWinter) {
    MifSetDateClock(nullptr);
    const auto at = [](std::time_t utc) { return std::chrono::system_clock::from_time_t(utc); };
    {
        const platform::LocalTimeOverride summer("CET-1CEST,M3.5.0,M10.5.0/3", at(1721044800));  // 2024-07-15 12:00 UTC
        EXPECT_EQ(MifCurrentDate(), "20240715140000.000000+120");
    }
    const platform::LocalTimeOverride winter("CET-1CEST,M3.5.0,M10.5.0/3", at(1705320000));  // 2024-01-15 12:00 UTC
    EXPECT_EQ(MifCurrentDate(), "20240115130000.000000+060");
}

}  // namespace
