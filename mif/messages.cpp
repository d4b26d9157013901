// The compiler's message codes read as severities, subjects and texts, and the layout of a line
// of the message listing.
#include "messages.h"

#include <array>
#include <utility>

namespace {

struct Subject {
    uint16_t base;
    std::string_view name;
};

// Must stay in ascending order of base, as subjectIndex takes the first entry that fits.
constexpr std::array<Subject, 13> kSubjects = {{
    {100, "Comment"},
    {200, "Escape Character"},
    {300, "Literal"},
    {400, "Source"},
    {500, "Attribute"},
    {550, "Enum"},
    {600, "Component"},
    {650, "Table"},
    {700, "Group"},
    {750, "Key"},
    {800, "Path"},
    {850, "Table Template"},
    {900, "File"},
}};

// The position in this array is the error number, so inserting a text in the middle would renumber
// those after it. Entry 0 is a filler that MifErrorText does not return.
constexpr std::array<std::string_view, 48> kErrorTexts = {
    "",
    "Illegal character",
    "Illegal digit",
    "Illegal value",
    "Missing digit",
    "Unexpected end of comment",
    "Unexpected end of file",
    "Unexpected new line",
    "Expecting component definition",
    "Expecting Name",
    "Expecting ID",
    "Expecting the Class, Name or ID",
    "Expecting '='",
    "Expecting a literal",
    "Expecting an integer",
    "Expecting a statement",
    "Expecting a block statement in body",
    "Expecting 'End' or multiple components in MIF file",
    "Expecting an overlay name",
    "Expecting a value, path value or \"direct-interface\"",
    "Illegal size",
    "Missing statements in body",
    "Access statement missing",
    "Type statement missing",
    "Value missing or Id value missing in Key statement",
    "Size specifier missing",
    "This component had no recognizable groups",
    "No recognizable attributes",
    "Value, Id or Class conflicts with existing database",
    "Duplicate statement",
    "Feature is not currently implemented",
    "Database fault",
    "Out of memory",
    "Expecting right parenthesis",
    "Expecting the class name of a template",
    "Number of values exceeds the number of attributes",
    "Expecting a ',' or '},' after a table data entry",
    "Cannot assign value to Write-Only attribute",
    "Class statement missing from group body",
    "Tables must be associated with keyed groups",
    "Expecting: DOS, OS2, UNIX, WIN16, or WIN32",
    "Missing or duplicate Component Id Group",
    "No Key statement in template",
    "Unused table template",
    "Row values cannot reside in both the database and instrumentation",
    "Key is not unique",
    "No default value in the template",
    "Column values cannot reside in both the database and instrumentation",
};

constexpr std::array<std::string_view, 5> kSeverityNames = {"UNKNOWN", "INFO", "WARNING", "ERROR", "FATAL"};

// The subject of a code (index into kSubjects) or -1.
int subjectIndex(MifMessageCode code)
{
    const int r = code % 1000;
    for (std::size_t i = 0; i < kSubjects.size(); ++i) {
        // Remainder 529 is 129 over base 400 but only 29 over 500, so it stops at Attribute. A
        // remainder below the base matches too: 150 gives base 200 with a difference of -50. From
        // 950 on nothing matches.
        if (r - static_cast<int>(kSubjects[i].base) < 50) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A position already on a stop moves to the next one, 8 to 16, so at least one space is added.
std::size_t nextTab(std::size_t position) { return (position / 8 + 1) * 8; }

}  // namespace

uint16_t MifSeverityLevel(MifMessageCode code)
{
    const uint16_t level = static_cast<uint16_t>(code / 1000);
    return level >= 1 && level <= 4 ? level : 0;
}

uint32_t MifSeverityValue(MifMessageCode code)
{
    const uint16_t level = MifSeverityLevel(code);
    return (level == 0 ? 4u : level) * 1000u;
}

std::string_view MifSubjectName(MifMessageCode code)
{
    const int i = MifSeverityLevel(code) == 0 ? -1 : subjectIndex(code);
    return i < 0 ? std::string_view("Unknown Subject") : kSubjects[static_cast<std::size_t>(i)].name;
}

std::string_view MifErrorText(MifMessageCode code)
{
    const int i = MifSeverityLevel(code) == 0 ? -1 : subjectIndex(code);
    if (i < 0) {
        return "Unknown Error";
    }
    const int number = code % 1000 - kSubjects[static_cast<std::size_t>(i)].base;
    // Code 4900 leaves number 0 and code 4150 leaves -50; neither may index the table.
    if (number < 1 || number >= static_cast<int>(kErrorTexts.size())) {
        return "Unknown Error";
    }
    return kErrorTexts[static_cast<std::size_t>(number)];
}

std::string_view MifSeverityName(MifMessageCode code) { return kSeverityNames[MifSeverityLevel(code)]; }

std::string MifUlongToText(uint32_t value) { return std::to_string(value); }

std::string MifFormatMessageLine(uint32_t line, uint32_t column, MifMessageCode code)
{
    std::string text;
    text.reserve(160);
    text += MifSeverityName(code);
    text += ':';
    // Rounds up but, unlike nextTab, leaves an exact multiple alone: "ERROR:" grows from 6 to 8,
    // "WARNING:" stays at 8.
    text.resize((text.size() + 7) / 8 * 8, ' ');
    text += MifUlongToText(code);
    text += " (";
    text += MifUlongToText(line);
    text += ", ";
    text += MifUlongToText(column);
    text += ')';
    text.resize(nextTab(text.size()), ' ');
    text += MifSubjectName(code);
    text += " - ";
    text += MifErrorText(code);
    text += "\r\n";
    return text;
}
