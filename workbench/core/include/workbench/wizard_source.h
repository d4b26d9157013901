// What the build-a-test-list wizard reads: the open systems and the engine's candidate lists and
// lookups over a connection's internal database. The window layer hands the wizard the engine's
// own (makeEngineWizardSource); tests hand it lists of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_key_values.h"
#include "engine/dte_tel.h"

struct DteConnection;

namespace workbench {

class ConnectionList;

// One line of a choice list and what it stands for (an id, a code).
struct WizardLine {
    std::string text;
    std::uint64_t data = 0;
};

// A row offered for its key values.
struct WizardRowRecord {
    DmiId componentId = 0;
    DmiId groupId = 0;
    std::uint32_t keyCount = 0;
    std::uint32_t rowIndex = 0;
};
struct WizardRowLine {
    std::string text;
    WizardRowRecord record;
};

// The choices made so far that a list or lookup depends on.
struct WizardQuery {
    DteConnection* connection = nullptr;
    DteCommandCode command = 0;
    std::uint32_t requestMode = 0;
    DmiId componentId = 0;
    DmiId groupId = 0;
    DmiId attributeId = 0;
};

class WizardSource {
public:
    virtual ~WizardSource() = default;
    // The open connections in list order: name shown and connection.
    virtual std::vector<std::pair<std::string, DteConnection*>> systems() = 0;
    virtual std::uint32_t connectionId(DteConnection* connection) = 0;
    // Lines with the command code.
    virtual std::vector<WizardLine> commands(const WizardQuery& q) = 0;
    // Lines with the component id (for the command and request mode).
    virtual std::vector<WizardLine> components(const WizardQuery& q) = 0;
    // Lines with the group id (for the command, request mode and component).
    virtual std::vector<WizardLine> groups(const WizardQuery& q) = 0;
    // The candidate attributes of the chosen group, lines with the attribute id.
    virtual std::vector<WizardLine> groupAttributes(const WizardQuery& q) = 0;
    // The class strings of the system's groups, lines with the group id.
    virtual std::vector<WizardLine> classStrings(const WizardQuery& q) = 0;
    // The rows of the chosen group (for DmiListComponentsByClass: of the groups of the
    // components from the chosen one on, or all of them for request mode First).
    virtual std::vector<WizardRowLine> rows(const WizardQuery& q) = 0;
    // The file types the Service Provider accepts, lines with the type code.
    virtual std::vector<WizardLine> fileTypes(const WizardQuery& q) = 0;
    // Whether the chosen group has key attributes.
    virtual bool groupHasKeys(const WizardQuery& q) = 0;
    // The chosen attribute's DMI data type (0 when unknown).
    virtual std::uint32_t attributeType(const WizardQuery& q) = 0;
    // The wrong arguments a record can be given, and the text of each.
    virtual std::vector<std::uint32_t> intendedErrors(const DteTelCommand& record) = 0;
    virtual std::string errorText(std::uint32_t code) = 0;
    // DmiAddRow: asks for the new row's values (the new row dialog); true with the values and the
    // key list handed over to the caller.
    virtual bool askNewRowValues(const WizardQuery& q, DmiAttributeValues*& values, DteKeyValueList*& keys) = 0;
};

// The wizard's lists from the engine, over the given connection list; the new row's values are
// asked by `askRow` (null: no row can be added).
using NewRowAsker = bool (*)(const WizardQuery& q, DmiAttributeValues*& values, DteKeyValueList*& keys);
std::unique_ptr<WizardSource> makeEngineWizardSource(const ConnectionList& connections, NewRowAsker askRow);

// One key value as the row lines show it, from the pointer the row key values give for its type
// (the number, the DmiString or the DmiDate): numbers "0x%lx", 64-bit numbers "0x%04lx:0x%04lx"
// (high word, low word), strings whole below 51 characters else 47 and "...", dates 28 characters.
std::string wizardKeyText(std::uint32_t type, const void* value);
// The line of a row: "0x<component>,0x<group>,R<n>: " and its key texts joined with ",".
std::string wizardRowText(DmiId componentId, DmiId groupId, std::uint32_t row, const std::vector<std::string>& keys);

}  // namespace workbench
