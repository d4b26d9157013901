// The monitors' model without windows: scrolling by bar codes and keys, the bars it asks for,
// the report's pieces of 80 characters, the printout's pages, and the hand-over of lines
// between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "read_file.h"
#include "workbench/file_filters.h"
#include "workbench/line_queue.h"
#include "workbench/monitor_lines.h"
#include "workbench/monitor_report.h"

namespace workbench {
namespace {

constexpr int kLineHeight = 10;
constexpr int kCharWidth = 4;

// Lines "0".."n-1" in a window of the given lines and columns.
MonitorLines monitorOf(int lines, int linesPerPage, int columns = 20) {
    MonitorLines m;
    m.resize(columns * kCharWidth, linesPerPage * kLineHeight, kLineHeight, kCharWidth);
    for (int i = 0; i < lines; ++i) m.add(std::to_string(i));
    return m;
}

TEST(MonitorLines, EachLineScrollsToTheBottomAndTheLargestTopLineLeavesOneSpare) {
    MonitorLines m = monitorOf(100, 20);
    EXPECT_EQ(m.linesPerPage(), 20);
    EXPECT_EQ(m.lastTopLine(), 81);
    EXPECT_EQ(m.topLine(), 81);
    EXPECT_EQ(m.verticalBar().maximum, 1000);
    EXPECT_EQ(m.verticalBar().position, 810);
    // Fewer lines than a page: no range, top line 0.
    MonitorLines few = monitorOf(20, 20);
    EXPECT_EQ(few.topLine(), 0);
    EXPECT_EQ(few.verticalBar().maximum, 0);
    // The range stays 0 to 1000 whatever the count.
    EXPECT_EQ(monitorOf(21, 20).verticalBar().maximum, 1000);
    EXPECT_EQ(monitorOf(100000, 20).verticalBar().maximum, 1000);
}

TEST(MonitorLines, VerticalScrollCodes) {
    struct Case {
        const char* name;
        int startTop;
        ScrollCode code;
        int thumb;
        int expectedTop;
    };
    // 100 lines, 20 a page: the last top line is 81.
    const Case cases[] = {
        {"line up", 50, ScrollCode::LineBack, 0, 49},
        {"line up at the top", 0, ScrollCode::LineBack, 0, 0},
        {"line up from 1", 1, ScrollCode::LineBack, 0, 0},
        {"line down", 50, ScrollCode::LineForward, 0, 51},
        {"line down at the end", 81, ScrollCode::LineForward, 0, 81},
        {"page up", 50, ScrollCode::PageBack, 0, 30},
        {"page up past the top", 15, ScrollCode::PageBack, 0, 0},
        {"page down", 30, ScrollCode::PageForward, 0, 50},
        {"page down past the end", 70, ScrollCode::PageForward, 0, 81},
        {"thumb track", 0, ScrollCode::ThumbTrack, 500, 50},
        {"thumb position past the end", 0, ScrollCode::ThumbPosition, 1000, 81},
        {"top", 40, ScrollCode::ToStart, 0, 0},
        {"bottom", 0, ScrollCode::ToEnd, 0, 81},
        {"end scroll", 40, ScrollCode::EndScroll, 0, 40},
    };
    for (const Case& c : cases) {
        MonitorLines m = monitorOf(100, 20);
        m.scrollVertically(ScrollCode::ToStart);
        m.scrollVertically(ScrollCode::ThumbTrack, c.startTop * 10);
        ASSERT_EQ(m.topLine(), c.startTop) << c.name;
        const bool changed = m.scrollVertically(c.code, c.thumb);
        EXPECT_EQ(m.topLine(), c.expectedTop) << c.name;
        EXPECT_EQ(changed, c.expectedTop != c.startTop) << c.name;
        EXPECT_EQ(m.verticalBar().position, c.expectedTop * 10) << c.name;
    }
}

TEST(MonitorLines, HorizontalScrollCodesAndKeys) {
    // A 100-character line in a window 20 columns wide: the range runs to 100.
    MonitorLines m = monitorOf(3, 20, 20);
    m.add(std::string(100, 'x'));
    EXPECT_EQ(m.horizontalBar().maximum, 100);
    struct Case {
        const char* name;
        int startLeft;
        ScrollCode code;
        int thumb;
        int expectedLeft;
    };
    const Case cases[] = {
        {"line right", 0, ScrollCode::LineForward, 0, 5},
        {"line right at the end", 98, ScrollCode::LineForward, 0, 100},
        {"line left", 7, ScrollCode::LineBack, 0, 2},
        {"line left past the start", 3, ScrollCode::LineBack, 0, 0},
        {"page right", 10, ScrollCode::PageForward, 0, 30},
        {"page left", 10, ScrollCode::PageBack, 0, 0},
        {"thumb", 0, ScrollCode::ThumbTrack, 42, 42},
        {"left", 50, ScrollCode::ToStart, 0, 0},
        {"right", 0, ScrollCode::ToEnd, 0, 80},
    };
    for (const Case& c : cases) {
        m.scrollHorizontally(ScrollCode::ThumbTrack, c.startLeft);
        ASSERT_EQ(m.leftColumn(), c.startLeft) << c.name;
        m.scrollHorizontally(c.code, c.thumb);
        EXPECT_EQ(m.leftColumn(), c.expectedLeft) << c.name;
        EXPECT_EQ(m.horizontalBar().position, c.expectedLeft) << c.name;
    }

    // Keys: End goes to the right end; Ctrl+Home to column 0 and the top; Ctrl+End to the
    // bottom and column 0.
    MonitorLines k = monitorOf(100, 20, 20);
    k.add(std::string(100, 'y'));
    EXPECT_TRUE(k.pressKey(MonitorKey::End, false));
    EXPECT_EQ(k.leftColumn(), 80);
    EXPECT_TRUE(k.pressKey(MonitorKey::Home, true));
    EXPECT_EQ(k.leftColumn(), 0);
    EXPECT_EQ(k.topLine(), 0);
    EXPECT_TRUE(k.pressKey(MonitorKey::PageDown, false));
    EXPECT_EQ(k.topLine(), 20);
    EXPECT_TRUE(k.pressKey(MonitorKey::Down, false));
    EXPECT_EQ(k.topLine(), 21);
    EXPECT_TRUE(k.pressKey(MonitorKey::Right, false));
    EXPECT_EQ(k.leftColumn(), 5);
    EXPECT_TRUE(k.pressKey(MonitorKey::End, true));
    EXPECT_EQ(k.topLine(), k.lastTopLine());
    EXPECT_EQ(k.leftColumn(), 0);
    EXPECT_FALSE(k.pressKey(MonitorKey::Home, false));  // already at column 0
}

TEST(MonitorLines, ClearAndWindowSizeBringTheBarsBack) {
    MonitorLines m = monitorOf(100, 20);
    m.add(std::string(50, 'z'));
    m.scrollHorizontally(ScrollCode::ToEnd);
    EXPECT_GT(m.leftColumn(), 0);
    m.clear();
    EXPECT_EQ(m.count(), 0u);
    EXPECT_EQ(m.longest(), 0u);
    EXPECT_EQ(m.topLine(), 0);
    EXPECT_EQ(m.leftColumn(), 0);
    EXPECT_EQ(m.verticalBar().maximum, 0);
    EXPECT_EQ(m.horizontalBar().maximum, 0);

    // A taller window that holds every line puts the top line back at 0.
    MonitorLines t = monitorOf(30, 20);
    EXPECT_EQ(t.topLine(), 11);
    t.resize(80, 40 * kLineHeight, kLineHeight, kCharWidth);
    EXPECT_EQ(t.topLine(), 0);
    // Without a known line height nothing changes (and nothing divides by zero).
    t.resize(80, 200, 0, 0);
    EXPECT_EQ(t.linesPerPage(), 40);
}

TEST(MonitorReport, LinesAreWrittenInPiecesOfEightyCharacters) {
    MonitorLines m;
    m.add(std::string(79, 'a'));
    m.add(std::string(80, 'b'));
    m.add(std::string(81, 'c'));
    m.add("");
    m.add(std::string(161, 'd'));
    const std::string expected = std::string(79, 'a') + "\n" + std::string(80, 'b') + "\n" + std::string(80, 'c') +
                                 "\nc\n\n" + std::string(80, 'd') + "\n" + std::string(80, 'd') + "\nd\n";
    EXPECT_EQ(reportText(m), expected);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velt2-report-XXXXXX";
    std::string pattern = dir.string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string file = pattern + "/Report.TXT";
    {
        std::ofstream old(file);
        old << "an older and much longer report that must not survive the truncation\n";
    }
    ASSERT_TRUE(writeReport(file, m));
    EXPECT_EQ(test::readFile(file), expected);
    // A report that cannot be created says so to its caller, with the system's reason.
    std::string reason;
    EXPECT_FALSE(writeReport(pattern + "/no-such-folder/r.txt", m, &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(writeReport(pattern, m, &reason));  // a folder of that name
    EXPECT_EQ(reason, "Is a directory");
    std::filesystem::remove_all(pattern);
}

TEST(MonitorReport, PagesOfAPrintout) {
    struct Case {
        std::size_t lines;
        int height, lineHeight;
        int expectedPerPage;
        unsigned expectedPages;
    };
    const Case cases[] = {
        {130, 540, 10, 50, 3},  // 54 printer lines a page hold 50 text lines
        {100, 540, 10, 50, 2},
        {150, 540, 10, 50, 3},
        {1, 540, 10, 50, 1},
        {0, 540, 10, 50, 0},
        {10, 30, 10, 1, 10},   // a page too small for the heading still takes one line
        {10, 540, 0, 1, 10},   // no line height: no division by zero
        {10, -5, 10, 1, 10},
        {1000000, 540, 10, 50, 20000},
        {10000000, 30, 10, 1, 65535},  // the page count stays in 16 bits
    };
    for (const Case& c : cases) {
        const PrintLayout layout = printLayout(c.lines, c.height, c.lineHeight);
        EXPECT_EQ(layout.linesPerPage, c.expectedPerPage) << c.lines << " " << c.height;
        EXPECT_EQ(layout.lastPage, c.expectedPages) << c.lines << " " << c.height;
    }
    const PrintLayout layout = printLayout(130, 540, 10);
    EXPECT_EQ(layout.firstLineOfPage(1), 0u);
    EXPECT_EQ(layout.firstLineOfPage(3), 100u);
    EXPECT_EQ(pageFooter(1, 3), "Page 1 of 3");
    EXPECT_EQ(directoryOf("C:\\reports\\TestInfo.txt"), "C:\\reports");
    EXPECT_EQ(directoryOf("/home/t/Events.txt"), "/home/t");
    EXPECT_EQ(directoryOf("Events.txt"), "");
}

TEST(MonitorReport, ResourceFiltersInQtForm) {
    EXPECT_EQ(qtFileFilter("Report files |*.txt||"), "Report files (*.txt)");
    EXPECT_EQ(qtFileFilter("MIF/BIF Files |*.mif;*.bif||"), "MIF/BIF Files (*.mif *.bif)");
    EXPECT_EQ(qtFileFilter("Connection List files|*.con||"), "Connection List files (*.con)");
    EXPECT_EQ(qtFileFilter("A|*.a|B|*.b||"), "A (*.a);;B (*.b)");
    EXPECT_EQ(qtFileFilter(""), "");
}

TEST(LineQueue, OneWakeUpPerBatchAndEveryLineInOrder) {
    LineQueue q;
    EXPECT_TRUE(q.push("a"));
    EXPECT_FALSE(q.push("b"));
    EXPECT_EQ(q.takeAll(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(q.push("c"));

    // Several threads push while one takes: nothing is lost and each thread's lines keep their
    // order.
    LineQueue shared;
    constexpr int kThreads = 4, kLines = 5000;
    std::atomic<int> wakes{0};
    std::atomic<bool> done{false};
    std::vector<std::string> got;
    std::thread taker([&] {
        while (!done.load()) {
            for (std::string& s : shared.takeAll()) got.push_back(std::move(s));
        }
        for (std::string& s : shared.takeAll()) got.push_back(std::move(s));
    });
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
        pushers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                if (shared.push(std::to_string(t) + ":" + std::to_string(i))) ++wakes;
            }
        });
    }
    for (std::thread& p : pushers) p.join();
    done = true;
    taker.join();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const std::string& s : got) {
        const int t = std::stoi(s.substr(0, s.find(':')));
        EXPECT_EQ(std::stoi(s.substr(s.find(':') + 1)), next[t]++);
    }
    EXPECT_GE(wakes.load(), 1);
}

}  // namespace
}  // namespace workbench
