// The wizard's choice lists over an internal database of 100 components of 50 groups each (the
// ComponentID group and 49 tables of two rows, three attributes each), filled into the wizard's
// list offscreen, beside the engine query that each list rests on alone. For each list the two
// take turns for eleven rounds; each round's figure is the fill's time over the query's, reported
// as minimum, median and maximum ("<list>_ratio_*"), and the same with the list view's layout of
// the lines added ("<list>_laid_out_ratio_*"), with the mean times in microseconds. The goal is
// a fill within twice its query.
//
//   components: step 4 of DmiGetAttribute (100 lines), DteListCandidateComponents
//   groups: step 5 (50 lines), DteListCandidateGroups of one component
//   attributes: step 7 (3 lines), the same candidate groups
//   class_strings: step 9 of DmiListComponentsByClass (5,000 lines), DteListCandidateGroups
//   rows: step 6 of DmiListComponentsByClass from the first component (9,800 lines), the walk
//     over the components and groups with each row's key values
#include "offscreen_bench.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_database.h"
#include "engine/dte_queries.h"
#include "engine/dte_tel.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/wizard_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace workbench;

constexpr int kComponents = 100;
constexpr int kGroups = 50;
constexpr int kRounds = 11;

double microsecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::string benchMif(int n) {
    std::string text = "Start Component\n  Name = \"Bench " + std::to_string(n) +
                       "\"\n"
                       "  Start Group\n    Name = \"ComponentID\"\n    Class = \"DMTF|ComponentID|001\"\n    ID = 1\n"
                       "    Start Attribute\n      Name = \"Manufacturer\"\n      ID = 1\n      Access = Read-Only\n"
                       "      Type = String(32)\n      Value = \"Bench Ltd\"\n    End Attribute\n  End Group\n";
    for (int g = 2; g <= kGroups; ++g) {
        const std::string cls = "BENCH|Table " + std::to_string(g) + "|001";
        text += "  Start Group\n    Name = \"Table " + std::to_string(g) + "\"\n    Class = \"" + cls +
                "\"\n    Key = 1\n"
                "    Start Attribute\n      Name = \"Index\"\n      ID = 1\n      Access = Read-Only\n"
                "      Type = Integer\n      Value = 0\n    End Attribute\n"
                "    Start Attribute\n      Name = \"Name\"\n      ID = 2\n      Access = Read-Write\n"
                "      Type = String(32)\n      Value = \"\"\n    End Attribute\n"
                "    Start Attribute\n      Name = \"Count\"\n      ID = 3\n      Access = Read-Write\n"
                "      Type = Counter\n      Value = 0\n    End Attribute\n  End Group\n"
                "  Start Table\n    Name = \"Rows " +
                std::to_string(g) + "\"\n    Class = \"" + cls + "\"\n    ID = " + std::to_string(g) +
                "\n    {1, \"first row\", 10}\n    {2, \"second row\", 20}\n  End Table\n";
    }
    return text + "End Component\n";
}

// The engine walk the row step of DmiListComponentsByClass rests on, without the lines.
std::size_t walkRows(DteConnection* c) {
    std::size_t rows = 0;
    DteRequestBlock walk;
    walk.connection = c;
    for (const DteComponentInfo* ci = DteDbFirstComponent(&walk); ci; ci = DteDbNextComponent(&walk)) {
        const DmiId component = ci->id;
        DteRequestBlock groups;
        groups.connection = c;
        groups.componentId = component;
        std::vector<DmiId> ids;
        for (const DteGroupInfo* g = DteDbFirstGroup(&groups); g; g = DteDbNextGroup(&groups))
            ids.push_back(g->groupId);
        for (DmiId group : ids) {
            DteRequestBlock b;
            b.connection = c;
            b.componentId = component;
            b.groupId = group;
            const DteGroupInfo* g = DteDbFindGroup(&b);
            if (!g || g->keyCount == 0) continue;
            const std::uint32_t count = g->rowCount;
            for (std::uint32_t r = 0; r < count; ++r) {
                DteRequestBlock rb = b;
                rb.row = r;
                if (!DteGetRowKeyValues(&rb)) break;
                ++rows;
            }
        }
    }
    return rows;
}

struct Figures {
    std::vector<double> ratios, laidOut;
    double fill = 0, layout = 0, query = 0;
};

void report(benchmark::State& state, const std::string& name, const Figures& f) {
    if (f.ratios.empty()) return;
    const double n = static_cast<double>(f.ratios.size());
    bench::reportSpread(state, name + "_ratio", f.ratios);
    bench::reportSpread(state, name + "_laid_out_ratio", f.laidOut);
    state.counters[name + "_fill_us"] = f.fill / n;
    state.counters[name + "_layout_us"] = f.layout / n;
    state.counters[name + "_query_us"] = f.query / n;
}

// The line of the dialog's list with the text, or -1.
int lineOf(CBuildTestListDlg& d, const std::string& text) {
    const std::vector<WizardLine>& lines = d.model()->view().lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text == text) return static_cast<int>(i);
    }
    return -1;
}

void click(CBuildTestListDlg& d, unsigned id) { d.findChild<QPushButton*>(QString::number(id))->click(); }

// Chooses the line with the text and presses Next Step.
bool choose(CBuildTestListDlg& d, const std::string& text) {
    const int line = lineOf(d, text);
    if (line < 0) return false;
    d.choiceList()->selectLine(line);
    click(d, wizard_control::kNext);
    return true;
}

// Takes turns: the query alone, then the step shown again as the buttons show it (the wizard's
// query, its lines, the dialog's list and texts), then the list view's layout of the new lines
// (which Qt would otherwise do before the next paint). Prev Step and the line picked before then
// bring the wizard back to its place in the steps.
void measure(CBuildTestListDlg& d, std::uint32_t step, const std::string& picked, const std::function<void()>& query,
             Figures& f, std::size_t lines, bool& ok) {
    for (int round = -1; ok && round < kRounds; ++round) {
        const double q = microsecondsOf(query);
        const double fill = microsecondsOf([&] { d.showStep(step); });
        const double layout = microsecondsOf([&] { d.choiceList()->list()->doItemsLayout(); });
        if (round < 0) continue;  // both warmed up
        f.ratios.push_back(fill / q);
        f.laidOut.push_back((fill + layout) / q);
        f.fill += fill;
        f.layout += layout;
        f.query += q;
    }
    if (d.model()->currentStep() != step || d.model()->view().lines.size() != lines) {
        std::fprintf(stderr, "step %u: %u with %zu lines for %zu\n", step, d.model()->currentStep(),
                     d.model()->view().lines.size(), lines);
        ok = false;
    }
    click(d, wizard_control::kPrev);
    ok = ok && choose(d, picked) && d.model()->currentStep() == step;
}

void BM_WizardListsBesideTheirQueries(benchmark::State& state) {
    platform::TimingOverride timing(bench::quickBenchTiming());
    enginetest::LocalSp sp;
    if (!sp.running() || DteStartup(nullptr) == 0) {
        state.SkipWithError("no Service Provider or engine");
        return;
    }
    DteConnection* c = DteOpenConnection("bench", "local", "");
    bool ok = c != nullptr;
    for (int i = 0; ok && i < kComponents; ++i) {
        const std::string path = sp.folder() + "/bench" + std::to_string(i) + ".mif";
        std::ofstream(path) << benchMif(i);
        std::uint32_t id = 0;
        ok = DteDbInstallComponent(path.c_str(), c, &id) == 0;
    }
    if (!ok) {
        state.SkipWithError("the internal database could not be built");
        DteShutdown();
        return;
    }
    using namespace dmi_command;
    const DteHandle tel = DteCreateTel();
    Figures components, groups, attributes, classes, rows;
    for (auto _ : state) {
        CBuildTestListDlg d;
        d.setTel(tel);
        d.setConnections({c});
        d.show();
        QCoreApplication::processEvents();
        ok = choose(d, "bench") && choose(d, "DmiGetAttribute");
        DteRequestBlock b;
        b.connection = c;
        b.command = kGetAttribute;
        b.requestMode = 1;
        measure(
            d, wizard_step::kComponent, "DmiGetAttribute",
            [&] { benchmark::DoNotOptimize(DteListCandidateComponents(&b)); }, components, kComponents, ok);
        ok = ok && choose(d, "Bench 50");
        b.componentId = d.model()->choices().componentId;
        measure(
            d, wizard_step::kGroup, "Bench 50", [&] { benchmark::DoNotOptimize(DteListCandidateGroups(&b)); }, groups,
            kGroups, ok);
        ok = ok && choose(d, "Rows 7");
        b.groupId = d.model()->choices().groupId;
        const std::string row = d.model()->view().lines.at(1).text;
        ok = ok && choose(d, row);
        measure(
            d, wizard_step::kAttribute, row, [&] { benchmark::DoNotOptimize(DteListCandidateGroups(&b)); }, attributes,
            3, ok);

        while (d.model()->currentStep() > wizard_step::kSystem && d.model()->view().isEnabled(wizard_control::kPrev)) {
            click(d, wizard_control::kPrev);
        }
        ok = ok && d.model()->currentStep() == wizard_step::kSystem && choose(d, "bench") &&
             choose(d, "DmiListComponentsByClass") && choose(d, "First");
        DteRequestBlock classBlock;
        classBlock.connection = c;
        classBlock.command = kListComponentsByClass;
        measure(
            d, wizard_step::kClassString, "First",
            [&] { benchmark::DoNotOptimize(DteListCandidateGroups(&classBlock)); }, classes, kComponents * kGroups + 1,
            ok);
        ok = ok && choose(d, "BENCH|Table 7|001");
        measure(
            d, wizard_step::kRow, "BENCH|Table 7|001", [&] { benchmark::DoNotOptimize(walkRows(c)); }, rows,
            kComponents * (kGroups - 1) * 2 + 1, ok);
        d.close();
    }
    if (!ok) state.SkipWithError("a list was not what the database holds");
    report(state, "components", components);
    report(state, "groups", groups);
    report(state, "attributes", attributes);
    report(state, "class_strings", classes);
    report(state, "rows", rows);
    state.SetLabel("100 components x 50 groups");
    DteDestroyTel(tel);
    DteShutdown();
}

}  // namespace

BENCHMARK(BM_WizardListsBesideTheirQueries)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return workbench::bench::runOffscreen(argc, argv); }
