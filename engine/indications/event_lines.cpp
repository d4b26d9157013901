// The blocks of the Event Monitor's account of an indication. Lines are made in one allocation
// each where the parts are known (numbers are written by hand, not through printf), and the
// account's lines go to the channel in one post.
#include "indications/event_lines.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "connections/notify_channel.h"
#include "engine/dte_log.h"
#include "splog/sp_log.h"

namespace {

// The lines a usual account holds; the list grows past it when it must.
constexpr std::size_t kUsualLines = 48;
// Room for a number written in "0x%X (%u)" or "0x%X (%d)".
constexpr std::size_t kNumberRoom = 26;

// The characters of a string's size bytes, up to the first NUL among them.
std::string_view textOf(const DmiString& s)
{
    // A null body gives an empty view before memchr, which must not be handed a null pointer even
    // for a size of 0.
    if (s.body == nullptr) {
        return {};
    }
    // The bytes need not end in a NUL, so the search stops at size: size 4 holding "abc" and a NUL
    // gives 3 characters, and size 3 holding "abc" also gives 3.
    const void* nul = std::memchr(s.body, '\0', s.size);
    const std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - s.body) : s.size;
    return {s.body, length};
}

void appendHex(std::string& out, std::uint32_t value)
{
    // Eight digits cover 32 bits. They are found lowest first and written back to front: 0x1A3 is
    // stored as '3', 'A', '1'.
    char digits[8];
    int n = 0;
    // The body runs once before the test, so zero still gives a digit and shows as "0x0".
    do {
        digits[n++] = "0123456789ABCDEF"[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    out += "0x";
    while (n > 0) {
        out += digits[--n];
    }
}

template <typename Number>
void appendDecimal(std::string& out, Number value)
{
    // The longest 32 bit number, "-2147483648", takes 11 characters, so to_chars has room for it.
    // It writes no NUL, so the end of the text comes from result.ptr.
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// "0x%X (decimal)" of the value, the decimal signed or not as the type of `shown` is.
template <typename Number>
void appendHexAndDecimal(std::string& out, std::uint32_t value, Number shown)
{
    appendHex(out, value);
    out += " (";
    appendDecimal(out, shown);
    out += ')';
}

// The sizes are added up before the text is built, so appending the parts needs no second
// allocation. extra reserves room for what the caller appends afterwards, such as a number.
std::string joined(std::initializer_list<std::string_view> parts, std::size_t extra = 0)
{
    std::size_t size = extra;
    for (std::string_view part : parts) {
        size += part.size();
    }
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts) {
        text += part;
    }
    return text;
}

// One line of the sender block: its title followed by the string, or what stands for it.
std::string senderField(std::string_view title, const DmiString* s, std::string_view what)
{
    // Both null cases are told before the volatile check, so a missing string shows as missing
    // even while values are hidden.
    if (s == nullptr) {
        return joined({title, "NULL ", what, " pointer"});
    }
    if (s->body == nullptr) {
        return joined({title, "NULL ", what, " body pointer"});
    }
    if (DteShowVolatile() == 0) {
        return joined({title, "VOLATILE"});
    }
    return joined({title, textOf(*s)});
}

std::uint32_t lowWord(std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xFFFFFFFFu); }
std::uint32_t highWord(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

}  // namespace

std::string DteHexAndDecimal(std::uint32_t value)
{
    std::string text;
    // The longest results fit in the reserve: "0xFFFFFFFF (4294967295)" has 23 characters,
    // "0x80000000 (-2147483648)" has 24.
    text.reserve(kNumberRoom);
    appendHexAndDecimal(text, value, value);
    return text;
}

std::string DteDateText(const DmiDate& date)
{
    constexpr std::size_t kMostCharacters = 27;
    // A date without a NUL in this range is taken at the full 27 characters;
    // "29991231000000.000000+000" followed by a NUL gives 25.
    const void* nul = std::memchr(date.bytes, '\0', kMostCharacters);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - date.bytes) : kMostCharacters;
    return std::string(date.bytes, length);
}

DteEventLines::~DteEventLines()
{
    // Destructors are noexcept by default, so a bad_alloc that got out of this one would end the
    // process.
    try {
        flush();
    } catch (const std::bad_alloc&) {
        // The sink could not take the lines; they are freed here.
    }
}

void DteEventLines::flush()
{
    if (lines_.empty()) {
        return;
    }
    std::vector<std::string> lines;
    // The member is emptied before the post, so if posting throws, the destructor finds nothing
    // left and the same lines are not posted twice.
    lines.swap(lines_);
    DtePostEventLines(std::move(lines));
}

void DteEventLines::line(std::string text)
{
    // The capacity is 0 in a new object and again after flush(), whose swap gives the buffer away;
    // each batch therefore reserves once.
    if (lines_.capacity() == 0) {
        lines_.reserve(kUsualLines);
    }
    lines_.push_back(std::move(text));
}

void DteEventLines::line(std::initializer_list<std::string_view> parts) { line(joined(parts)); }

void DteEventLines::line(std::initializer_list<std::string_view> title, std::uint32_t value)
{
    std::string text = joined(title, kNumberRoom);
    appendHexAndDecimal(text, value, value);
    line(std::move(text));
}

void DteEventLines::format(const char* format, ...)
{
    char room[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy,
    // taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(room, sizeof room, format, args);
    va_end(args);
    std::string text;
    // The returned length leaves out the NUL: 255 characters fit in room, 256 take the second
    // pass. An empty result or an error (negative length) still writes a line, an empty one.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof room) {
        text.assign(room, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The size passed counts the NUL, which lands on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    line(std::move(text));
}

void DteEventLines::blank() { line(" "); }

void DteEventLines::banner(const char* title)
{
    line(std::string(70, '*'));
    line(title);
    blank();
}

void DteEventLines::sender(DmiUnsigned handle, const DmiNodeAddress* sender)
{
    // The handle does not go through senderField, so it needs its own check here.
    if (DteShowVolatile() != 0) {
        line({"Handle: "}, handle);
    } else {
        line("Handle: VOLATILE");
    }
    blank();
    if (sender != nullptr) {
        line("Sender Information:");
        line(senderField("  Address: ", sender->address, "address"));
        line(senderField("  RPC: ", sender->rpc, "rpc"));
        line(senderField("  Transport: ", sender->transport, "transport"));
    } else {
        line("sender pointer is NULL");
    }
    blank();
}

void DteEventLines::string(const std::string& prefix, const DmiString* text)
{
    if (text == nullptr) {
        line("NULL string pointer");
        blank();
        return;
    }
    // The size is shown as given while the body stops at its first NUL, so "Hello" with its NUL
    // counted shows size 6 and five characters.
    line({prefix, "Size: "}, text->size);
    if (text->body != nullptr) {
        line({prefix, "Body: ", textOf(*text)});
    } else {
        line({prefix, "Body: <NULL>"});
    }
    blank();
}

void DteEventLines::octets(const std::string& prefix, const DmiString* bytes)
{
    if (bytes == nullptr) {
        line({prefix, "Size: 0"});
        line({prefix, "Body: <NULL>"});
        return;
    }
    std::string size = joined({prefix, "Size: "}, 12);
    // The size is shown signed: one above 2147483647 appears as a negative number.
    appendDecimal(size, static_cast<int>(bytes->size));
    line(std::move(size));
    if (bytes->body == nullptr) {
        line({prefix, "Body: <NULL>"});
    } else if (bytes->size == 0) {
        line({prefix, "Body: <Empty String>"});
    } else {
        // The whole string is passed on rather than textOf's view, which would cut binary data at
        // its first NUL.
        line({prefix, "Body: ", DteEscapeOctets(bytes)});
    }
}

void DteEventLines::value(const std::string& prefix, DmiId id, const DmiDataUnion& data)
{
    line({prefix, "Id: "}, id);
    // The type decides which member of the union is read; an unknown type reads none and only its
    // number is shown.
    switch (data.type) {
    case 1:
    case 3:
        line({prefix, data.type == 1 ? "Type: 32 bit counter" : "Type: 32 bit gauge"});
        line({prefix, "Value:"});
        line({prefix, "  "}, data.value.counter);
        break;
    case 2:
    case 6: {
        line({prefix, data.type == 2 ? "Type: 64 bit counter" : "Type: 64 bit integer"});
        line({prefix, "Value:"});
        std::string text = joined({prefix, "  "}, 2 * kNumberRoom);
        // The low word comes first, each without leading zeros: 0x0000000100000002 shows as
        // "0x2:0x1".
        appendHex(text, lowWord(data.value.counter64));
        text += ':';
        appendHex(text, highWord(data.value.counter64));
        line(std::move(text));
        break;
    }
    case 5: {
        line({prefix, "Type: 32 bit integer"});
        line({prefix, "Value:"});
        std::string text = joined({prefix, "  "}, kNumberRoom);
        // The same bits are shown unsigned in hex and signed in decimal: -1 gives "0xFFFFFFFF
        // (-1)".
        appendHexAndDecimal(text, static_cast<std::uint32_t>(data.value.integer), data.value.integer);
        line(std::move(text));
        break;
    }
    case 7:
        // A null pointer here or in case 8 leaves the Id line alone, whereas a null date still
        // gets its type and a "<NULL>" line.
        if (data.value.octetstring != nullptr) {
            line({prefix, "Type: Octet string"});
            line({prefix, "Value:"});
            octets("  " + prefix, data.value.octetstring);
        }
        break;
    case 8:
        if (data.value.str != nullptr) {
            line({prefix, "Type: Display string"});
            line({prefix, "Value:"});
            // string() ends with a blank line of its own, so in a list such an entry is followed
            // by two.
            string("  " + prefix, data.value.str);
        }
        break;
    case 11:
        line({prefix, "Type: Dmi date"});
        line({prefix, "Value:"});
        if (data.value.date != nullptr) {
            line({prefix, "  ", DteDateText(*data.value.date)});
        } else {
            line({prefix, "  <NULL>"});
        }
        break;
    default: line({prefix, "  Invalid data type: "}, data.type); break;
    }
}

void DteEventLines::values(const char* countTitle, const char* listTitle, const char* none,
                           const DmiAttributeValues* list)
{
    if (list == nullptr) {
        line(none);
        return;
    }
    line({countTitle}, list->count);
    line(listTitle);
    static const std::string kIndent = "    ";
    // A null array under a nonzero count still shows the count and the title, but no entries.
    for (std::uint32_t i = 0; list->list != nullptr && i < list->count; ++i) {
        value(kIndent, list->list[i].id, list->list[i].data);
        blank();
    }
}

void DteEventLines::row(const DmiRowData& row)
{
    line("Row Data:");
    line({"  Component Id: "}, row.compId);
    line({"  Group Id: "}, row.groupId);
    // string() is called just for a class name that exists, so its "NULL string pointer" line does
    // not appear in a row.
    if (row.className != nullptr) {
        line("  Class Name:");
        static const std::string kIndent = "    ";
        string(kIndent, row.className);
    } else {
        line("  No Class Name");
    }
    values("  Key Count: ", "  Key List:", "  No Key List", row.keyList);
    values("  Value Count: ", "  Value List:", "  No Values List", row.values);
}
