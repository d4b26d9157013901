// Key value texts of table rows.
#include "workbench/key_value_texts.h"

#include <cstdio>
#include <cstring>

namespace workbench {
namespace {

// Turns the key values of a table row into one comma-separated text: keyValuesText walks the
// group's keys and keyValueText formats each value by the data type of its key. Strings below this
// length are shown whole; longer ones are cut.
constexpr std::size_t kWholeStringBelow = 51;
// A 51-character string becomes 47 characters plus "...", 50 in all, so a cut text is no longer
// than the longest whole one.
constexpr std::size_t kShortenedString = 47;
constexpr std::size_t kDateShown = 28;

std::string printed(const char* format, unsigned long a, unsigned long b = 0) {
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

std::string dmiStringText(const DmiString* s) {
    if (!s || !s->body) return {};
    const void* zero = std::memchr(s->body, '\0', s->size);
    // The text ends at the first zero byte or at size, whichever comes first, so the body need not
    // be terminated.
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - s->body) : s->size;
    return std::string(s->body, n);
}

std::string keyValueText(std::uint32_t dataType, const void* value) {
    if (!value) return {};
    switch (dataType) {
        case DMI_DATATYPE_COUNTER:
        case DMI_DATATYPE_GAUGE:
        case DMI_DATATYPE_INTEGER:
            return printed("0x%lx", *static_cast<const std::uint32_t*>(value));
        case DMI_DATATYPE_COUNTER64:
        case DMI_DATATYPE_INTEGER64: {
            const std::uint64_t v = *static_cast<const std::uint64_t*>(value);
            // High half first, each padded to at least four digits: 0x100000002 gives
            // "0x0001:0x0002".
            return printed("0x%04lx:0x%04lx", static_cast<unsigned long>(v >> 32),
                           static_cast<unsigned long>(v & 0xFFFFFFFFu));
        }
        case DMI_DATATYPE_OCTETSTRING:
        case DMI_DATATYPE_DISPLAYSTRING: {
            std::string text = dmiStringText(static_cast<const DmiString*>(value));
            if (text.size() >= kWholeStringBelow) text = text.substr(0, kShortenedString) + "...";
            return text;
        }
        case DMI_DATATYPE_DATE: {
            const auto* date = static_cast<const DmiDate*>(value);
            const void* zero = std::memchr(date->bytes, '\0', kDateShown);
            const std::size_t n =
                zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - date->bytes) : kDateShown;
            return std::string(date->bytes, n);
        }
        default:
            return {};
    }
}

// values must hold one pointer per key, in the order of group.keys. A null pointer or unhandled
// type leaves its place between the commas empty.
std::string keyValuesText(const DteGroupInfo& group, void* const* values) {
    std::string text;
    for (std::uint32_t i = 0; values && group.keys && i < group.keyCount; ++i) {
        if (i > 0) text += ',';
        text += keyValueText(group.keys[i].type, values[i]);
    }
    return text;
}

}  // namespace workbench
