// The Event Monitor's account of an indication, built from a few blocks and posted on channel 3,
// each line a post of its own (a blank line is a line holding one space). The lines written are
// posted together, in order, by flush() or when the object goes (also when a block failed for
// want of memory: what was written before is posted). Numbers shown as "0x%X (%u)" carry one
// value in both places. Used by the indication callbacks on the client library's threads; one
// object per callback call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dmi/dmitypes.h"

class DteEventLines {
public:
    DteEventLines() = default;
    ~DteEventLines();
    DteEventLines(const DteEventLines&) = delete;
    DteEventLines& operator=(const DteEventLines&) = delete;

    // Posts the lines written so far.
    void flush();

    // Writes the text as one line.
    void line(std::string text);
    // The parts joined as one line.
    void line(std::initializer_list<std::string_view> parts);
    // The title's parts followed by the value as "0x%X (%u)".
    void line(std::initializer_list<std::string_view> title, std::uint32_t value);
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void blank();

    // A line of 70 '*', the title, the blank line.
    void banner(const char* title);
    // "Handle: ..." (or VOLATILE), the blank line, then the sender's address, RPC type and
    // transport (each VOLATILE when volatile values are hidden) or "sender pointer is NULL", and
    // the blank line.
    void sender(DmiUnsigned handle, const DmiNodeAddress* sender);
    // prefix "Size: ...", prefix "Body: ..." and the blank line; "NULL string pointer" and the
    // blank line for a missing string.
    void string(const std::string& prefix, const DmiString* text);
    // prefix "Size: %d" and the escaped body (no blank line).
    void octets(const std::string& prefix, const DmiString* bytes);
    // "Id: ...", then the type and the value lines by the value's type.
    void value(const std::string& prefix, DmiId id, const DmiDataUnion& data);
    // "Row Data:", the row's ids, class name, keys and values.
    void row(const DmiRowData& row);

private:
    std::vector<std::string> lines_;

    void values(const char* countTitle, const char* listTitle, const char* none, const DmiAttributeValues* list);
};

// "0x%X (%u)" of the value.
std::string DteHexAndDecimal(std::uint32_t value);
// The characters of a date, up to its first NUL and at most 27.
std::string DteDateText(const DmiDate& date);
