// The DMI date's rule: the offset in force at the instant, in summer and in winter, with fixed
// zones; the text's sign and widths; the replaceable wall clock.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/local_time.h"

namespace platform {
namespace {

using std::chrono::system_clock;

// A UTC instant given by its calendar fields.
system_clock::time_point utc(int year, int month, int day, int hour, int minute, int millisecond = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return system_clock::from_time_t(::timegm(&t)) + std::chrono::milliseconds(millisecond);
}

// Zones written out as rules, so that no zone database is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kUsEastern = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kIndia = "IST-5:30";

TEST(LocalTime, TheOffsetInForceAtTheInstantInSummerAndWinter) {
    struct Case {
        const char* zone;
        system_clock::time_point at;
        const char* date;
    };
    const Case cases[] = {
        {kCentralEurope, utc(2024, 7, 15, 12, 0, 250), "20240715140000.250000+120"},  // summer time
        {kCentralEurope, utc(2024, 1, 15, 12, 0), "20240115130000.000000+060"},       // winter
        {kCentralEurope, utc(2024, 3, 31, 0, 59), "20240331015900.000000+060"},       // a minute before the change
        {kCentralEurope, utc(2024, 3, 31, 1, 0), "20240331030000.000000+120"},        // at the change
        {kUsEastern, utc(2024, 7, 4, 16, 30), "20240704123000.000000-240"},
        {kUsEastern, utc(2024, 12, 24, 23, 59), "20241224185900.000000-300"},
        {kIndia, utc(2024, 7, 15, 0, 0), "20240715053000.000000+330"},
        {"UTC0", utc(2024, 7, 15, 0, 0), "20240715000000.000000-000"},  // UTC takes '-'
    };
    for (const Case& c : cases) {
        const LocalTimeOverride zone(c.zone, c.at);
        EXPECT_EQ(dmiDateText(localTimeAt(c.at)), c.date) << c.zone;
        EXPECT_EQ(dmiDateText(currentLocalTime()), c.date) << c.zone;
    }
}

TEST(LocalTime, TextsKeepTheirWidths) {
    struct Case {
        LocalTime time;
        const char* date;
    };
    const Case cases[] = {
        {{2024, 3, 7, 9, 5, 1, 42, 60}, "20240307090501.042000+060"},
        {{1999, 12, 31, 23, 59, 59, 999, -300}, "19991231235959.999000-300"},
        {{1999, 7, 4, 8, 30, 1, 5, -1}, "19990704083001.005000-001"},
        {{2001, 1, 9, 0, 0, 0, 0, 330}, "20010109000000.000000+330"},
    };
    for (const Case& c : cases) EXPECT_EQ(dmiDateText(c.time), c.date);
}

TEST(LocalTime, TheOverrideEndsWithItsScope) {
    {
        const LocalTimeOverride fixed(kCentralEurope, utc(2000, 1, 1, 0, 0));
        EXPECT_EQ(wallClockNow(), utc(2000, 1, 1, 0, 0));
    }
    const auto before = system_clock::now();
    EXPECT_GE(wallClockNow(), before);
}

}  // namespace
}  // namespace platform
