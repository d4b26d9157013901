// The monitors' text report and printout layout.
#include "workbench/monitor_report.h"

#include <algorithm>

#include "resources/string_table.h"
#include "workbench/file_bytes.h"

namespace workbench {
namespace {

// Lays out the monitor's lines for a text file and for paper. The report breaks long lines into
// pieces and is written in one go, while printing asks printLayout for the page count,
// firstLineOfPage for where a page starts and pageFooter for its last line.
constexpr unsigned kPageFooterString = 24786;
// Taken off each page's line count to leave room for the heading and footer.
constexpr int kHeadingAndFooterLines = 4;
constexpr unsigned kMaxPages = 0xFFFF;

}  // namespace

std::string reportText(const MonitorLines& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const std::string& line = lines.line(i);
        std::size_t at = 0;
        // The body runs at least once, so an empty line still gives its line break.
        do {
            const std::size_t n = std::min(kReportPieceLength, line.size() - at);
            out.append(line, at, n);
            out.push_back('\n');
            at += n;
        } while (at < line.size());
    }
    return out;
}

bool writeReport(const std::string& path, const MonitorLines& lines, std::string* reason) {
    return writeFileBytes(path, reportText(lines), reason);
}

std::string directoryOf(std::string_view path) {
    // Both separators count: "a\b/c" gives "a\b", and a bare file name gives an empty string.
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

std::size_t PrintLayout::firstLineOfPage(unsigned page) const {
    return page == 0 ? 0 : static_cast<std::size_t>(linesPerPage) * (page - 1);
}

PrintLayout printLayout(std::size_t lineCount, int printableHeight, int printerLineHeight) {
    PrintLayout layout;
    if (printerLineHeight > 0) {
        // A height of 3000 with lines of 50 gives 60 - 4 = 56. At least one line is kept, as the
        // count is a divisor below.
        layout.linesPerPage = std::max(1, printableHeight / printerLineHeight - kHeadingAndFooterLines);
    }
    const std::size_t per = static_cast<std::size_t>(layout.linesPerPage);
    // Rounds up: 113 lines at 56 per page make 3 pages, and no lines make 0.
    const std::size_t pages = (lineCount + per - 1) / per;
    layout.lastPage = static_cast<unsigned>(std::min<std::size_t>(pages, kMaxPages));
    return layout;
}

std::string pageFooter(unsigned page, unsigned lastPage) {
    const std::string_view format = resources::loadString(kPageFooterString);
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The letter picks the number, %d the page and %u the last page, so the string may hold
        // them in either order. Other text is copied as it is.
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 'u')) {
            out += std::to_string(format[i + 1] == 'd' ? static_cast<long long>(static_cast<int>(page))
                                                       : static_cast<long long>(lastPage));
            ++i;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

}  // namespace workbench
