// The texts of the TEL detail view: one DteTelCommand record of a step shown field by field, ids
// with the names the connection's internal database gives them (decimal or hexadecimal as the
// session says; errors always hexadecimal), the attribute or file list, and Prev/Next over the
// step's records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_tel.h"

struct DteConnection;

namespace workbench {

// The names the detail view looks up (the engine's internal database, or a test's own).
class TelDetailLookups {
public:
    virtual ~TelDetailLookups() = default;
    virtual DteConnection* connection(const DteTelCommand& record) = 0;
    virtual std::string target(DteConnection* connection) = 0;
    // Null when the component (group, attribute) is not in the internal database.
    virtual std::optional<std::string> componentName(DteConnection* c, DmiId component) = 0;
    virtual std::optional<std::string> groupName(DteConnection* c, DmiId component, DmiId group) = 0;
    virtual std::optional<std::string> attributeName(DteConnection* c, DmiId component, DmiId group, DmiId attribute) = 0;
    // The group's key count, or nothing when the group is missing.
    virtual std::optional<std::uint32_t> groupKeyCount(DteConnection* c, DmiId component, DmiId group) = 0;
    // The key texts of the record's row in the internal database (empty when there are none).
    virtual std::vector<std::string> rowKeyTexts(DteConnection* c, DmiId component, DmiId group, std::uint32_t row) = 0;
    virtual std::string statusText(std::uint32_t code) = 0;
    virtual std::string errorText(std::uint32_t code) = 0;
};
std::unique_ptr<TelDetailLookups> makeEngineDetailLookups();

// "[%ld] name" or "%ld" with DecimalDisplay 1, else "[0x%lx] name" or "0x%lx".
std::string FormatId(std::uint32_t id, const std::string* name);
// A value: numbers "%ld", 64-bit numbers "0x%lX:0x%lX" (high, low word), strings, the first 25
// characters of a date; other types give nothing.
std::string FormatValue(const DmiDataUnion& value);
// The key values of a key list, as the wizard's row lines show them, joined with ",".
std::string keyListText(const DteKeyValueList& keys);

struct TelDetailLine {
    std::string text;
    std::uint64_t data = 0;  // the attribute id or the file type
};

// Everything the detail pane shows for one record.
struct TelDetailTexts {
    bool componentMissing = false;  // the "no longer valid" case: nothing else is shown
    std::string target, command, component, group, attribute, keys, maxCount, value, classOrLanguage,
        installFile, iterations, modifiers, error;
    std::string listLabel;
    std::vector<TelDetailLine> list;
    bool prevEnabled = false, nextEnabled = false;
};

// The texts of the record at `index` of a step of `count` records.
TelDetailTexts describeTelRecord(const DteTelCommand& record, std::uint32_t index, std::uint32_t count,
                                 TelDetailLookups& lookups);
// A selection in the attribute or file list: the attribute (and value) or install file texts.
void selectDetailLine(const DteTelCommand& record, std::size_t line, TelDetailTexts& texts, TelDetailLookups& lookups);

}  // namespace workbench
