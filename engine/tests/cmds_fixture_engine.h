// A started engine with its local connection to an in-process Service Provider that holds the
// "Cmds Test Board" component (written fresh as a MIF and installed into the Service Provider),
// the same component in the connection's internal database under the id the Service Provider
// gave, and helpers that build TEL steps of the attribute, row and database commands and read
// the Service Provider's values back with plain client calls.
//
// The component: group 1 ComponentID; group 2 "Settings" (1 Level read-write Integer 7, 2 Model
// read-only String(16) "m1", 3 Secret write-only Integer, 4 Label read-write String(8) "lab",
// 5 Spare unsupported Integer); group 3 "Port", key 1, a table of three rows {Index, Name,
// Speed}: {1, "alpha", 10}, {2, "beta", 20}, {3, "gamma", 30} (Index read-only Integer, Name
// read-write String(16), Speed read-write Counter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_tel.h"
#include "run_fixture_engine.h"

namespace enginetest {

inline constexpr DmiId kSettingsGroup = 2;
inline constexpr DmiId kPortGroup = 3;

// The test component's MIF text (optionally under another name).
std::string cmdsTestMif(const std::string& name = "Cmds Test Board");

class CommandRun : public EngineRun {
protected:
    void SetUp() override;

    // A one-record step's records (DteInitTelCommands of 1) of the test component.
    DteTelCommand* record(DteCommandCode command, DmiId group, DmiId attribute = 0, std::uint32_t intended = 0);
    // The record takes its keys from row `index` (0-based) of the internal database.
    static void keyedTo(DteTelCommand* record, std::uint32_t index);
    // A TEL of the steps, each holding the records given (arrays from DteInitTelCommands).
    DteHandle telOf(const std::vector<DteTelCommand*>& steps);
    // Runs the TEL once with the Test Monitor lines collected; false when it did not complete.
    bool runAndCollect(DteHandle tel, std::vector<std::string>& lines);

    // The Service Provider's value of a Port attribute in the row of the Index; nullopt when
    // it answers an error.
    std::optional<std::string> spPortName(std::int32_t index);
    std::optional<std::uint32_t> spPortSpeed(std::int32_t index);
    // The number of rows the Service Provider's Port table has.
    std::uint32_t spPortRows();
    // The internal database's values.
    std::optional<std::string> dbString(DmiId group, DmiId attribute, std::uint32_t row);
    std::optional<std::int64_t> dbNumber(DmiId group, DmiId attribute, std::uint32_t row);
    std::uint32_t dbRowCount(DmiId group);

    std::string mifPath;
    DmiId componentId = 0;
    DmiHandle handle = 0;  // the connection's DMI handle
};

// Values for records: a new list of one value.
DmiAttributeValues* oneString(DmiId id, const char* text);
DmiAttributeValues* oneNumber(DmiId id, std::uint32_t type, std::int64_t value);
// A text of a DmiString's bytes without one trailing NUL.
std::string textOf(const DmiString* s);

}  // namespace enginetest
