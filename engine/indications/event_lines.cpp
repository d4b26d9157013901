// The blocks of the Event Monitor's account of an indication.
#include "indications/event_lines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "connections/notify_channel.h"
#include "engine/dte_log.h"
#include "splog/sp_log.h"

namespace {

// The characters of a string's size bytes, up to the first NUL among them.
std::string textOf(const DmiString& s)
{
    if (s.body == nullptr) {
        return {};
    }
    const void* nul = std::memchr(s.body, '\0', s.size);
    const std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - s.body) : s.size;
    return std::string(s.body, length);
}

// One line of the sender block: its title followed by the string, or what stands for it.
std::string senderField(const char* title, const DmiString* s, const char* what)
{
    std::string text = title;
    if (s == nullptr) {
        text += std::string("NULL ") + what + " pointer";
    } else if (s->body == nullptr) {
        text += std::string("NULL ") + what + " body pointer";
    } else if (DteShowVolatile() == 0) {
        text += "VOLATILE";
    } else {
        text += textOf(*s);
    }
    return text;
}

std::uint32_t lowWord(std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xFFFFFFFFu); }
std::uint32_t highWord(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

}  // namespace

std::string DteHexAndDecimal(std::uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%X (%u)", value, value);
    return text;
}

std::string DteDateText(const DmiDate& date)
{
    constexpr std::size_t kMostCharacters = 27;
    const void* nul = std::memchr(date.bytes, '\0', kMostCharacters);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - date.bytes) : kMostCharacters;
    return std::string(date.bytes, length);
}

void DteEventLines::line(std::string text) { DtePostEventLine(std::move(text)); }

void DteEventLines::format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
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
    if (DteShowVolatile() != 0) {
        line("Handle: " + DteHexAndDecimal(handle));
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
    line(prefix + "Size: " + DteHexAndDecimal(text->size));
    line(prefix + (text->body != nullptr ? "Body: " + textOf(*text) : std::string("Body: <NULL>")));
    blank();
}

void DteEventLines::octets(const std::string& prefix, const DmiString* bytes)
{
    if (bytes == nullptr) {
        line(prefix + "Size: 0");
        line(prefix + "Body: <NULL>");
        return;
    }
    format("%sSize: %d", prefix.c_str(), static_cast<int>(bytes->size));
    if (bytes->body == nullptr) {
        line(prefix + "Body: <NULL>");
    } else if (bytes->size == 0) {
        line(prefix + "Body: <Empty String>");
    } else {
        line(prefix + "Body: " + DteEscapeOctets(bytes));
    }
}

void DteEventLines::value(const std::string& prefix, DmiId id, const DmiDataUnion& data)
{
    const char* p = prefix.c_str();
    line(prefix + "Id: " + DteHexAndDecimal(id));
    switch (data.type) {
    case 1:
    case 3:
        line(prefix + (data.type == 1 ? "Type: 32 bit counter" : "Type: 32 bit gauge"));
        line(prefix + "Value:");
        line(prefix + "  " + DteHexAndDecimal(data.value.counter));
        break;
    case 2:
    case 6:
        line(prefix + (data.type == 2 ? "Type: 64 bit counter" : "Type: 64 bit integer"));
        line(prefix + "Value:");
        format("%s  0x%X:0x%X", p, lowWord(data.value.counter64), highWord(data.value.counter64));
        break;
    case 5:
        line(prefix + "Type: 32 bit integer");
        line(prefix + "Value:");
        format("%s  0x%X (%d)", p, static_cast<std::uint32_t>(data.value.integer), data.value.integer);
        break;
    case 7:
        if (data.value.octetstring != nullptr) {
            line(prefix + "Type: Octet string");
            line(prefix + "Value:");
            octets("  " + prefix, data.value.octetstring);
        }
        break;
    case 8:
        if (data.value.str != nullptr) {
            line(prefix + "Type: Display string");
            line(prefix + "Value:");
            string("  " + prefix, data.value.str);
        }
        break;
    case 11:
        line(prefix + "Type: Dmi date");
        line(prefix + "Value:");
        line(prefix + "  " + (data.value.date != nullptr ? DteDateText(*data.value.date) : std::string("<NULL>")));
        break;
    default: line(prefix + "  Invalid data type: " + DteHexAndDecimal(data.type)); break;
    }
}

void DteEventLines::values(const char* countTitle, const char* listTitle, const char* none,
                           const DmiAttributeValues* list)
{
    if (list == nullptr) {
        line(none);
        return;
    }
    line(countTitle + DteHexAndDecimal(list->count));
    line(listTitle);
    for (std::uint32_t i = 0; list->list != nullptr && i < list->count; ++i) {
        value("    ", list->list[i].id, list->list[i].data);
        blank();
    }
}

void DteEventLines::row(const DmiRowData& row)
{
    line("Row Data:");
    line("  Component Id: " + DteHexAndDecimal(row.compId));
    line("  Group Id: " + DteHexAndDecimal(row.groupId));
    if (row.className != nullptr) {
        line("  Class Name:");
        string("    ", row.className);
    } else {
        line("  No Class Name");
    }
    values("  Key Count: ", "  Key List:", "  No Key List", row.keyList);
    values("  Value Count: ", "  Value List:", "  No Values List", row.values);
}
