// DMI dates: the validity test and the current date from a replaceable clock.
#include <cctype>

#include "model.h"

namespace {

MifDateClock& dateClock() {
    // Built on the first call, so a clock can be set even during static initialization; it starts
    // out empty.
    static MifDateClock clock;
    return clock;
}

// The first character decides the form: "**" and "07" pass, "*7" and "0*" fail. The caller must
// ensure that the field lies inside text.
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
    // Must come first: the reads below go up to index 24 without a bounds check.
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
    // An empty clock selects the platform's local time, so setting an empty one brings that back.
    return platform::dmiDateText(dateClock() ? dateClock()() : platform::currentLocalTime());
}

MifDateValue MifMakeDate(std::string_view text, bool defaulted) {
    MifDateValue date;
    // Longer text is cut at 25 bytes, and the form isn't checked here.
    for (std::size_t i = 0; i < 25 && i < text.size(); ++i)
        date.bytes[i] = static_cast<std::uint8_t>(text[i]);
    date.bytes[27] = defaulted ? 1 : 0;
    return date;
}
