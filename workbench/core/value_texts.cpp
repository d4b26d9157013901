// Typed texts turned into DMI values (decimal or hexadecimal numbers, strings, dates, enumeration
// names), bytes escaped for display, and the current DMI date from the wall clock.
#include "workbench/value_texts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "resources/string_table.h"

namespace workbench {
namespace {

class SystemWallClock final : public WallClock {
public:
    LocalTimeReading now() const override { return platform::currentLocalTime(); }
};

const SystemWallClock gSystemClock;
const WallClock* gClock = nullptr;
char gDateBuffer[kDateBufferSize];

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool hasHexPrefix(std::string_view t) { return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

// Stops at the first character that is no hex digit. Beyond sixteen significant digits the
// unsigned value wraps and the leading digits are lost.
std::uint64_t readHex(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!isHexDigit(c)) break;
        value = value * 16 + HexDigitValue(c);
    }
    return value;
}

// The leading hexadecimal digits of a text, at most eight of them.
std::string_view leadingHexWord(std::string_view t) {
    std::size_t n = 0;
    while (n < t.size() && n < 8 && isHexDigit(t[n])) ++n;
    return t.substr(0, n);
}

// The standard conversion with automatic base, as a 32-bit long of the original platform:
// values beyond the 32-bit range saturate.
bool readAutoBase32(const std::string& text, bool isSigned, std::uint32_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (isSigned) {
        // Base 0 takes the base from the prefix: "0x1F" is 31, "010" is octal 8 and "10" is ten.
        // Text too long even for 64 bits comes back as the 64-bit limit, which the clamps below
        // then reduce.
        long long v = std::strtoll(begin, &end, 0);
        if (end == begin) return false;
        if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
        if (v < std::numeric_limits<std::int32_t>::min()) v = std::numeric_limits<std::int32_t>::min();
        out = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    } else {
        unsigned long long v = std::strtoull(begin, &end, 0);
        if (end == begin) return false;
        // The unsigned limit is higher: 3000000000 passes unchanged here, while the signed branch
        // would turn it into 2147483647.
        if (v > std::numeric_limits<std::uint32_t>::max()) v = std::numeric_limits<std::uint32_t>::max();
        out = static_cast<std::uint32_t>(v);
    }
    return true;
}

// Leading blanks and a sign allowed; stops at the first other character; 0 without a number;
// saturates at the 32-bit range.
std::int32_t readDecimal32(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    bool negative = false;
    // The index moves only when a sign is present, and only one sign is taken, so "--5" ends at
    // the second one and gives 0.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::int64_t v = 0;
    for (; i < t.size() && isDigit(t[i]); ++i) {
        v = v * 10 + (t[i] - '0');
        // Without this cap a long run of digits would overflow the 64-bit sum. The capped value
        // still lies outside both 32-bit limits, so the clamps below give the right end of the
        // range.
        if (v > (std::int64_t{1} << 32)) v = std::int64_t{1} << 32;  // beyond any 32-bit value
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Reports a failed allocation to the user itself, so callers only pass the null pointer on.
std::unique_ptr<TypedValue> newRecord(BoxOwner owner, std::uint32_t dataType) {
    std::unique_ptr<TypedValue> rec(new (std::nothrow) TypedValue);
    if (!rec) {
        ShowOutOfMemoryBox(owner);
        return nullptr;
    }
    rec->dataType = dataType;
    return rec;
}

}  // namespace

// Only the pointer is kept, so the clock must outlive its use here. Null brings the system clock
// back.
void setWallClock(const WallClock* clock) { gClock = clock; }

const char* CurrentDmiDate() {
    const std::string date = platform::dmiDateText((gClock ? gClock : &gSystemClock)->now());
    std::memset(gDateBuffer, 0, sizeof gDateBuffer);
    std::memcpy(gDateBuffer, date.data(), date.size());
    return gDateBuffer;
}

// '0' falls through to the final return, so it gives the same 0 as a character that is no hex
// digit. Callers that must tell them apart test with isHexDigit first, as readHex does.
unsigned HexDigitValue(char c) {
    if (c >= '1' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 0;
}

// Unlike readAutoBase32, a leading zero does not mean octal here: "010" is ten. Values beyond 64
// bits wrap instead of saturating.
std::uint64_t ParseInt64Text(std::string_view text) {
    if (!hasHexPrefix(text)) {
        std::uint64_t value = 0;
        for (char c : text) {
            if (!isDigit(c)) break;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    }
    const std::string_view rest = text.substr(2);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return readHex(rest);
    // The display form "0xHIGH:0xLOW": at most eight digits of each word; the low word is also
    // read when its "0x" is missing.
    std::string_view low = rest.substr(colon + 1);
    if (hasHexPrefix(low)) low = low.substr(2);
    std::string joined(leadingHexWord(rest.substr(0, colon)));
    const std::string_view lowDigits = leadingHexWord(low);
    // The low word has to fill eight digits or the high word would land in the wrong place:
    // "0x1:0x2" is joined as "100000002". leadingHexWord returns at most eight digits, so the
    // subtraction cannot go below zero.
    joined.append(8 - lowDigits.size(), '0');
    joined.append(lowDigits);
    return readHex(joined);
}

void EscapeForDisplay(std::string& bytes, std::uint32_t dataType) {
    static constexpr char kEscapes[] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Going through unsigned char keeps bytes above 127 from turning negative and failing the
        // range tests.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 32 && b <= 127) {
            if (b == '\\' || b == '"') out.push_back('\\');
            out.push_back(static_cast<char>(b));
        } else if (b >= 7 && b <= 13) {
            out.push_back('\\');
            // The table starts at byte 7, so byte 10 takes index 3, the letter n.
            out.push_back(kEscapes[b - 7]);
        } else if (dataType == dmi_type::kOctetString ||
                   (dataType == dmi_type::kDisplayString && i + 1 < bytes.size())) {
            // Octet strings show each remaining byte in hex, such as \x01. A display string leaves
            // out such a byte in last position, which drops the closing zero that
            // ParseAttributeValue adds. For other types these bytes vanish from the text.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out.append(hex);
        }
    }
    bytes = std::move(out);
}

std::size_t SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i;
}

// Looks only at the start of the number and returns 1 when it is acceptable. "12abc" passes, and
// the conversion later stops after 12; "-5" is refused because the first character must be a
// digit.
int ValidateNumberText(BoxOwner owner, std::string_view text) {
    const std::string_view caption = resources::loadString(resources::sid::kInvalidRequest);
    if (text.empty() || !isDigit(text[0])) {
        ShowWarningBox(owner, caption, resources::loadString(resources::sid::kNotNumeric));
        return 0;
    }
    if (text.size() > 2 && hasHexPrefix(text) && !isHexDigit(text[2])) {
        ShowWarningBox(owner, caption, resources::loadString(resources::sid::kNotHexadecimal));
        return 0;
    }
    return 1;
}

std::unique_ptr<TypedValue> ParseAttributeValue(BoxOwner owner, std::string_view text, std::uint32_t dataType) {
    try {
        switch (dataType) {
            case dmi_type::kCounter:
            case dmi_type::kGauge:
            case dmi_type::kInteger: {
                // The copy gives the C conversion functions the terminating zero that a
                // string_view does not promise.
                const std::string number(text.substr(SkipBlanks(text)));
                if (!ValidateNumberText(owner, number)) return nullptr;
                std::uint32_t value = 0;
                if (!readAutoBase32(number, dataType == dmi_type::kInteger, value)) return nullptr;
                auto rec = newRecord(owner, dataType);
                if (rec) rec->u32 = value;
                return rec;
            }
            case dmi_type::kCounter64:
            case dmi_type::kInteger64: {
                const std::string_view number = text.substr(SkipBlanks(text));
                if (!ValidateNumberText(owner, number)) return nullptr;
                auto rec = newRecord(owner, dataType);
                if (rec) rec->u64 = ParseInt64Text(number);
                return rec;
            }
            case dmi_type::kOctetString:
            case dmi_type::kDisplayString: {
                auto rec = newRecord(owner, dataType);
                if (!rec) return nullptr;
                rec->dmiString.assign(text);
                // The closing zero is a counted byte of the value: "abc" is stored with size 4.
                rec->dmiString.push_back('\0');
                return rec;
            }
            case dmi_type::kDate: {
                auto rec = newRecord(owner, dataType);
                if (!rec) return nullptr;
                std::memcpy(rec->date.data(), text.data(), std::min(text.size(), kDateBufferSize));
                return rec;
            }
            default:
                // Other types get a record in which only the data type is assigned here.
                return newRecord(owner, dataType);
        }
    } catch (const std::bad_alloc&) {
        // The string copies above can throw. A failed allocation in newRecord returns null after
        // showing its own box, so it does not lead here.
        ShowOutOfMemoryBox(owner);
        return nullptr;
    }
}

// The first entry with an equal name wins. Text that matches no entry is read as a decimal number,
// so "7" gives 7, "-1" gives 0xFFFFFFFF and a word without digits gives 0. A failed allocation
// returns null without a message box.
std::unique_ptr<TypedValue> LookupEnumValue(std::string_view text, std::span<const EnumEntry> table) {
    std::unique_ptr<TypedValue> rec(new (std::nothrow) TypedValue);
    if (!rec) return nullptr;
    rec->dataType = dmi_type::kInteger;
    for (const EnumEntry& e : table) {
        if (e.name == text) {
            rec->u32 = e.value;
            return rec;
        }
    }
    rec->u32 = static_cast<std::uint32_t>(readDecimal32(text));
    return rec;
}

}  // namespace workbench
