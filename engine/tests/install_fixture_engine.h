// Files for the install and expectation-file tests: the fixture MIF (a keyed
// table of three rows, every access kind, an enumeration and an instrumented attribute behind a
// path) and expectation files built from tables of rows.
#pragma once

#include "temp_folder_fixture_engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

// The fixture component "Velt Fixture Card": group 1 ComponentID (read-only DisplayString,
// read-write Counter, write-only Integer, Unsupported Integer, an enumeration, an instrumented
// DisplayString behind the path "Probe"); group 3 the table "Ports" keyed by attribute 1 (Integer
// key, DisplayString(16) label, Counter64 octets, Date since) with three rows.
extern const char* const kFixtureMif;

// One table of an expectation file: its group id, class and columns {id, MIF type text}, and its
// rows of cell texts.
struct ExpectationTable {
    std::uint32_t id = 0;
    std::string className;
    std::vector<std::pair<std::uint32_t, std::string>> columns;
    std::vector<std::vector<std::string>> rows;
};

// An expectation file with the identity groups (version `version`) and the tables.
std::string expectationFile(const std::vector<ExpectationTable>& tables, int version = 1);

}  // namespace enginetest
