// DMI dates: the validity test and the current date from a replaceable clock.
#include <sys/time.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "model.h"

namespace {

MifLocalTime systemLocalTime() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::time_t seconds = now.tv_sec;
    std::tm local{};
    // localtime_r is not required to set the global timezone read below, so tzset does it.
    tzset();
    localtime_r(&seconds, &local);
    MifLocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // Comes from the same clock reading as the seconds, so the two cannot disagree.
    t.millisecond = static_cast<int>(now.tv_usec / 1000);
    // The zone's standard offset: daylight saving time is not applied.
    t.standardOffsetMinutes = static_cast<int>(-::timezone / 60);
    return t;
}

MifDateClock& dateClock() {
    static MifDateClock clock;
    return clock;
}

// A field is either all digits or all '*'; a mix such as "1*" fails. The caller must have checked
// that the text reaches start + length.
bool fieldOk(std::string_view text, std::size_t start, std::size_t length) {
    if (text[start] == '*') {
        for (std::size_t i = start; i < start + length; ++i)
            if (text[i] != '*') return false;
        return true;
    }
    for (std::size_t i = start; i < start + length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

bool MifIsValidDate(std::string_view text) {
    // Must come first, as the checks below index up to position 24 without testing the length.
    if (text.size() != 25) return false;
    // year, month, day, hour, minute, second, '.', microseconds, sign, zone minutes
    static constexpr std::size_t numeric[][2] = {{0, 4},  {4, 2},  {6, 2},  {8, 2},
                                                 {10, 2}, {12, 2}, {15, 6}, {22, 3}};
    for (const auto& f : numeric)
        if (!fieldOk(text, f[0], f[1])) return false;
    return text[14] == '.' && (text[21] == '+' || text[21] == '-');
}

void MifSetDateClock(MifDateClock clock) { dateClock() = std::move(clock); }

std::string MifCurrentDate() {
    // The first call fetches the stored clock, which is empty until one is set; the second pair of
    // parentheses runs it.
    MifLocalTime t = dateClock() ? dateClock()() : systemLocalTime();
    int offset = t.standardOffsetMinutes;
    char sign = offset > 0 ? '+' : '-';
    int magnitude = std::abs(offset) % 1000;
    char buffer[64];
    // The remainders hold each field to its width, so that the text comes to 25 characters. 5
    // March 2024, 07:08:09.250 at offset 60 gives "20240305070809.250000+060".
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d.%06d%c%03d", t.year % 10000,
                  t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100,
                  (t.millisecond % 1000) * 1000, sign, magnitude);
    return std::string(buffer, 25);
}

MifDateValue MifMakeDate(std::string_view text, bool defaulted) {
    MifDateValue date;
    // A longer text is cut at 25 characters and a shorter one leaves zero bytes behind it. The
    // form is not checked here; that is MifIsValidDate's part.
    for (std::size_t i = 0; i < 25 && i < text.size(); ++i)
        date.bytes[i] = static_cast<std::uint8_t>(text[i]);
    date.bytes[27] = defaulted ? 1 : 0;
    return date;
}
