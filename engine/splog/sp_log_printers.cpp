// The SP log's printers of statuses, intended errors and DMI structures.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/dte.h"
#include "splog/sp_log.h"

namespace {

// A negative indent would turn into a huge length once cast to size_t, so it counts as 0 and gives
// an empty pad.
std::string blanks(int indent) { return std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' '); }

// The characters of a string up to its first NUL, never beyond its size.
std::string_view textOf(const DmiString& s)
{
    // memchr must not be given a null pointer, so a null body yields an empty view here; callers
    // that print test the body itself to tell null from empty.
    if (s.body == nullptr) {
        return {};
    }
    // The search is bounded by size because the body need not end in a NUL. With size 5 and the
    // bytes "abc", NUL, "x" the length is 3; with no NUL in range it is the whole size.
    const void* nul = std::memchr(s.body, '\0', s.size);
    const std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - s.body) : s.size;
    return {s.body, length};
}

// The indent counts against the maximum, so a body at indent 4 has four characters less than one
// at indent 0. A large indent can make the result zero or negative, which is why the callers clamp
// it before casting to size_t.
int bodyLimit(int indent) { return kDteLogBodyMax - (indent > 0 ? indent : 0); }

// Takes the string as well as its text, because a null body and an empty one both arrive as an
// empty view and only the structure tells them apart. The string pointer itself must not be null;
// DteLogDmiString handles that case first.
void logBody(const DmiString* s, std::string_view body, const std::string& pad, int indent)
{
    if (s->body == nullptr) {
        DteLogFormat("%sBody: <NULL>", pad.c_str());
    } else if (s->size == 0) {
        DteLogFormat("%sBody: <Empty String>", pad.c_str());
    } else if (static_cast<long>(s->size) < bodyLimit(indent)) {
        // A string_view has no terminating NUL, so the precision has to carry the length. The
        // branch is chosen by the stored size, not by the possibly shorter text before the first
        // NUL.
        DteLogFormat("%sBody: %.*s", pad.c_str(), static_cast<int>(body.size()), body.data());
    } else {
        // Text that reaches the limit is cut and passed on as a plain line, without going through
        // the formatter. substr accepts a limit beyond the end of the view, so text that an early
        // NUL made short is passed whole.
        const std::size_t limit = static_cast<std::size_t>(bodyLimit(indent) > 0 ? bodyLimit(indent) : 0);
        DteLogLine(body.substr(0, limit));
    }
}

// Null stands for a mode without a name, and DteLogRowRequest tests for it before printing.
const char* requestModeText(std::uint32_t mode)
{
    switch (mode) {
    case 0: return "Unique";
    case 1: return "First";
    case 2: return "Next";
    default: return nullptr;
    }
}

}  // namespace

void DteLogHandleLine(std::uint32_t handle)
{
    // When volatile values are switched off, the line keeps its label but its text no longer
    // depends on the handle.
    if (DteShowVolatile() != 0) {
        DteLogFormat("  handle:  0x%X", handle);
    } else {
        DteLogLine("  handle:  VOLATILE");
    }
}

void DteLogConnectionLines(const DteLogConnectionView& view)
{
    // This is the view DteLogViewOf returns for a null connection; the names and the number are
    // not read in that case.
    if (!view.present) {
        DteLogLine("    Target Name:     Unknown... NULL connection handle");
        DteLogLine("    RPC Type:        Unknown... NULL connection handle");
        DteLogLine("    Transport Type:  Unknown... NULL connection handle");
        DteLogLine("    Logical Connection Number:  Unknown... NULL connection handle");
        return;
    }
    if (DteShowVolatile() != 0) {
        // Passing null to %s is undefined, so a missing name is printed as empty text.
        DteLogFormat("    Target Name:    %s", view.target != nullptr ? view.target : "");
        DteLogFormat("    RPC Type:       %s", view.rpcType != nullptr ? view.rpcType : "");
        DteLogFormat("    Transport Type: %s", view.transport != nullptr ? view.transport : "");
    } else {
        DteLogLine("    Target Name:    VOLATILE");
        DteLogLine("    RPC Type:       VOLATILE");
        DteLogLine("    Transport Type: VOLATILE");
    }
    // The number is printed whether or not volatile values are shown.
    DteLogFormat("    Logical Connection Number:  %u", view.number);
}

void DteLogErrorStatus(DteStatus status)
{
    DteLogFormat("  ErrorStatus:  0x%X", status);
    DteLogFormat("  Error Description:  %s", DteStatusText(status));
    DteLogBlankLine();
}

// Folds several internal codes into the number shown in the log: 0x60000912 becomes 0x105,
// 0x60000915 becomes 0x106, and a code outside the table comes back unchanged.
std::uint32_t DteIntendedErrorShownAs(std::uint32_t code)
{
    switch (code) {
    case 0x60000911:
    case 0x60000912:
    case 0x60000913:
    case 0x60000916: return 0x105;
    case 0x60000914:
    case 0x60000915: return 0x106;
    case 0x60000917: return 0x21B;
    default: return code;
    }
}

void DteLogIntendedErrors(const std::uint32_t* list)
{
    // The list ends with a zero code, so a list that starts with zero is empty and prints nothing,
    // not even the heading.
    if (list == nullptr || list[0] == 0) {
        return;
    }
    DteLogBlankLine();
    DteLogLine("  User Intended Error(s):");
    for (const std::uint32_t* code = list; *code != 0; ++code) {
        // The number is translated but the text is looked up with the original code. 0x60000911
        // and 0x60000913 therefore both show <0x105>, each with the text of its own code.
        DteLogFormat("    <0x%X> %s", DteIntendedErrorShownAs(*code), DteStatusText(*code));
    }
}

void DteLogSubmitWarning(const char* commandName, std::uint32_t connectionNumber)
{
    DteLogBlankLine();
    DteLogFormat("  !!WARNING!!  Unable to submit this command: %s", commandName != nullptr ? commandName : "");
    DteLogFormat("    Connection #%u does not exist.", connectionNumber);
    DteLogBlankLine();
}

void DteLogDmiString(const DmiString* string, int indent)
{
    const std::string pad = blanks(indent);
    if (string == nullptr) {
        DteLogFormat("%sSize: 0", pad.c_str());
        DteLogFormat("%sBody: <NULL>", pad.c_str());
        return;
    }
    // This is the stored size, which counts a NUL and whatever follows it, so it can be larger
    // than the number of characters printed below.
    DteLogFormat("%sSize: %d", pad.c_str(), static_cast<int>(string->size));
    logBody(string, textOf(*string), pad, indent);
}

// Turns the bytes into printable text with C-style escapes. Unlike textOf it does not stop at the
// first NUL, since octet data may hold zeros in the middle; a null string or body gives an empty
// result.
std::string DteEscapeOctets(const DmiString* string)
{
    std::string out;
    if (string == nullptr || string->body == nullptr) {
        return out;
    }
    // Indexed by byte - 7, so the order matters: 7 gives 'a', 10 gives 'n' and 13 gives 'r'.
    static constexpr char kControls[] = "abtnvfr";
    for (std::uint32_t i = 0; i < string->size; ++i) {
        const auto byte = static_cast<unsigned char>(string->body[i]);
        // Only a NUL in the very last place is taken as a terminator and dropped. The four bytes
        // 41 00 42 00 (hex) come out as A\x00B.
        if (byte == 0 && i + 1 == string->size) {
            break;
        }
        // Backslash (92) and quote (34) lie inside the printable range tested further down, so
        // they have to be handled before it.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '"') {
            out += "\\\"";
        } else if (byte >= 32 && byte <= 127) {
            out += static_cast<char>(byte);
        } else if (byte >= 7 && byte <= 13) {
            out += '\\';
            out += kControls[byte - 7];
        } else {
            // A backslash, an x, two digits and the NUL need five bytes, so eight are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

void DteLogOctetString(const DmiString* string, int indent)
{
    const std::string pad = blanks(indent);
    if (string == nullptr) {
        DteLogFormat("%sSize: 0", pad.c_str());
        DteLogFormat("%sBody: <NULL>", pad.c_str());
        return;
    }
    DteLogFormat("%sSize: %d", pad.c_str(), static_cast<int>(string->size));
    const std::string escaped = DteEscapeOctets(string);
    if (string->body == nullptr) {
        DteLogFormat("%sBody: <NULL>", pad.c_str());
    } else if (string->size == 0) {
        // Decided by the stored size: a string holding just one NUL has size 1 and does not count
        // as empty here.
        DteLogFormat("%sBody: <Empty String>", pad.c_str());
    } else if (static_cast<long>(escaped.size()) < bodyLimit(indent)) {
        // The limit is applied to the escaped text, because one byte can grow to four characters:
        // 10 bytes of value 1 become 40.
        DteLogFormat("%sBody: %s", pad.c_str(), escaped.c_str());
    } else {
        DteLogLine(std::string_view(escaped).substr(0, static_cast<std::size_t>(bodyLimit(indent) > 0 ? bodyLimit(indent) : 0)));
    }
}

void DteLogDataUnion(const DmiDataUnion* value, int indent)
{
    const std::string pad = blanks(indent);
    const char* p = pad.c_str();
    DteLogFormat("%s[DmiDataUnion]", p);
    if (value == nullptr) {
        DteLogFormat("  %sNULL Data Union", p);
        return;
    }
    // The type decides which union member may be read; the pointer members are touched only under
    // their own types. A type not listed prints just the heading.
    switch (value->type) {
    case 1:
    case 3:
    case 5:
        DteLogFormat("  %sData Type: %s", p, value->type == 1 ? "Counter" : value->type == 3 ? "Gauge" : "Integer");
        DteLogFormat("  %sValue:     %u", p, value->value.counter);
        break;
    case 2:
    case 6:
        DteLogFormat("  %sData Type: %s", p, value->type == 2 ? "Counter64" : "Integer64");
        // The high 32 bits come first, then the low ones, without zero padding: 0x100000002 is
        // printed as 0x1:0x2.
        DteLogFormat("  %sValue:     0x%X:0x%X", p, static_cast<unsigned>(value->value.counter64 >> 32),
                     static_cast<unsigned>(value->value.counter64 & 0xFFFFFFFFu));
        break;
    case 7:
        DteLogFormat("  %sData Type: OctetString", p);
        DteLogOctetString(value->value.octetstring, indent + 4);
        break;
    case 8:
        DteLogFormat("  %sData Type: DisplayString", p);
        DteLogDmiString(value->value.str, indent + 4);
        break;
    case 11:
        DteLogFormat("  %sData Type: Date", p);
        if (value->value.date != nullptr) {
            const char* bytes = value->value.date->bytes;
            // The date is a fixed array that may be filled to its last byte without a NUL, so the
            // length is found within the array and passed as the precision.
            const void* nul = std::memchr(bytes, '\0', sizeof value->value.date->bytes);
            const int length = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - bytes)
                                              : static_cast<int>(sizeof value->value.date->bytes);
            DteLogFormat("  %sValue: %.*s", p, length, bytes);
        } else {
            DteLogFormat("  %sValue: <NULL>", p);
        }
        break;
    default: break;
    }
}

void DteLogAttributeValues(const DmiAttributeValues* values, int indent)
{
    const std::string pad = blanks(indent);
    if (values == nullptr) {
        DteLogFormat("%sNo AttributeValues", pad.c_str());
        return;
    }
    DteLogFormat("%sAttribute Count:  %u", pad.c_str(), values->count);
    DteLogBlankLine();
    // The count has already been printed as stored, so a null list can follow a count above zero.
    if (values->list == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < values->count; ++i) {
        const DmiAttributeData& data = values->list[i];
        DteLogFormat("%s[DmiAttributeData]", pad.c_str());
        DteLogFormat("  %sid:  0x%X (%u)", pad.c_str(), data.id, data.id);
        DteLogDataUnion(&data.data, indent + 2);
        DteLogBlankLine();
    }
}

std::uint16_t DteLogFileType(std::uint32_t type)
{
    static constexpr const char* kTexts[] = {
        "          DMI MIF file name",        "          DMI MIF file contents",
        "          SNMP mapping file name",   "          SNMP mapping file contents",
        "          DMI GROUP file name",      "          DMI Group file contents",
        "          Vendor-format data file name", "          Vendor-formst data file contents",
    };
    // The table starts at type 2, so 2 picks the first text and 9 the last.
    if (type >= 2 && type <= 9) {
        DteLogLine(kTexts[type - 2]);
    } else {
        DteLogFormat("          Unknown file type (%u)", type);
    }
    DteLogBlankLine();
    // Returns 1 for the types whose data is the file's contents (3, 5, 7, 9) and 0 for names and
    // unknown types; 11 is odd but out of range, so it gives 0.
    return (type >= 2 && type <= 9 && type % 2 == 1) ? 1 : 0;
}

void DteLogFileDataList(const DmiFileDataList* list)
{
    DteLogLine("    [DmiFileDataList]");
    if (list == nullptr) {
        DteLogLine("      File Data List Count:  0");
        return;
    }
    DteLogFormat("      File Data List Count:  %u", list->count);
    if (list->list == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const DmiFileDataInfo& entry = list->list[i];
        DteLogLine("      [DmiFileDataInfo]");
        DteLogLine("        [DmiFileType]");
        // The call prints the type line and also decides the branch: contents are replaced by a
        // notice, while names and data of unknown type are printed.
        if (DteLogFileType(entry.fileType) != 0) {
            DteLogLine("          <fileData contains a string that holds the information>");
            DteLogLine("          <This data will not be reproduced here>");
        } else {
            DteLogLine("        File Data");
            DteLogDmiString(entry.fileData, 10);
        }
        DteLogBlankLine();
    }
}

void DteLogRowData(const DmiRowData* row, int indent)
{
    const std::string pad = blanks(indent);
    const char* p = pad.c_str();
    DteLogFormat("%s[DmiRowData]", p);
    if (row == nullptr) {
        DteLogFormat("  %sNULL DmiRowData", p);
        return;
    }
    DteLogFormat("  %scompId:  0x%X (%u)", p, row->compId, row->compId);
    DteLogFormat("  %sgroupId:  0x%X (%u)", p, row->groupId, row->groupId);
    DteLogFormat("  %sclassName:", p);
    // A null class name or key list needs no test here, since the called printers write their own
    // line for null.
    DteLogDmiString(row->className, indent + 4);
    DteLogFormat("  %skeyList:", p);
    DteLogAttributeValues(row->keyList, indent + 4);
    DteLogFormat("  %send keyList", p);
    DteLogFormat("  %svalues:", p);
    DteLogAttributeValues(row->values, indent + 4);
    DteLogFormat("  %send values", p);
}

void DteLogRowRequest(const DmiRowRequest* request)
{
    DteLogLine("      [DmiRowRequest]");
    if (request == nullptr) {
        DteLogLine("        NULL DmiRowRequest");
        return;
    }
    DteLogFormat("        compId:       0x%X (%u)", request->compId, request->compId);
    DteLogFormat("        groupId:      0x%X (%u)", request->groupId, request->groupId);
    if (const char* mode = requestModeText(request->requestMode)) {
        DteLogFormat("        requestMode:  %s", mode);
    } else {
        DteLogFormat("        groupId:      0x%X (%u)", request->groupId, request->groupId);
    }
    DteLogLine("        keyList:");
    DteLogAttributeValues(request->keyList, 10);
    DteLogLine("        end keyList");
    DteLogLine("        ids:");
    DteLogLine("          [DmiAttributeIds]");
    // Null ids, a count of 0 and a null list all end in the same branch, which reports that no
    // attribute was singled out.
    if (request->ids != nullptr && request->ids->count > 0 && request->ids->list != nullptr) {
        DteLogFormat("            size: %u", request->ids->count);
        for (std::uint32_t i = 0; i < request->ids->count; ++i) {
            DteLogLine("            [DmiId]");
            DteLogFormat("              0x%X (%u)", request->ids->list[i], request->ids->list[i]);
        }
    } else {
        DteLogLine("            size: 0");
        DteLogLine("            <All attributes from specified group and row will be returned>");
    }
    DteLogLine("        end ids");
    DteLogBlankLine();
}
