// What the monitors write and print: the text report (each line in pieces of at most 80
// characters, each piece ending in a line feed) and the page layout of a printout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/monitor_lines.h"

namespace workbench {

inline constexpr std::size_t kReportPieceLength = 80;

// The report text of the lines: an empty line gives one empty line.
std::string reportText(const MonitorLines& lines);

// Creates (or truncates) the file and writes the report; false when the file could not be
// created or written, with the system's reason in `reason` when given (the caller tells it).
bool writeReport(const std::string& path, const MonitorLines& lines, std::string* reason = nullptr);

// The start directory of a file dialog for a preset name: the part before its last separator
// ('\' or '/'); empty when it has none.
std::string directoryOf(std::string_view path);

// A printout's pages. The printer gives the printable height and the height of one printed
// line; four lines of each page go to the heading and the footer.
struct PrintLayout {
    int linesPerPage = 1;   // text lines of one page, never below 1
    unsigned lastPage = 0;  // pages the lines fill (0 for none), at most 65535
    // Index of the first line of a page (pages count from 1).
    std::size_t firstLineOfPage(unsigned page) const;
};
PrintLayout printLayout(std::size_t lineCount, int printableHeight, int printerLineHeight);

// The footer of a printed page: "Page %d of %u".
std::string pageFooter(unsigned page, unsigned lastPage);

}  // namespace workbench
