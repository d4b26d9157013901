// The wizard's candidate lists over an internal database of 100 components of 50 groups each:
// each list filled as the wizard fills it (the engine's candidate list turned into the wizard's
// lines and put into the dialog's list model), beside the engine's query alone (the candidate list walked
// entry by entry), in turns within one run. The figure is the ratio of the two for each list
// (goal: within 2 times the query). Runs offscreen.
#include "offscreen_bench.h"

#include <QApplication>
#include "workbench/wizard_dialogs.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_database.h"
#include "engine/dte_queries.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"
#include "workbench/connection_list.h"
#include "workbench/shell_events.h"
#include "workbench/wizard_source.h"
#include "workbench/wizard_table.h"

namespace {

using Clock = std::chrono::steady_clock;
// The number of times the one MIF file is installed; half of it also picks the component whose
// groups are listed.
constexpr int kComponents = 100;
// Counts the ComponentID group too, so the loop that writes the others starts at 2.
constexpr int kGroups = 50;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Builds the text of one component: the ComponentID group as ID 1, then groups 2 to 50 whose name,
// class and ID all carry the loop's number, such as "Group 7", "BENCH|G7|001" and 7. No group has
// a key or a table, so the lists are measured without rows.
std::string bigMif() {
    std::string mif = "Start Component\n  Name = \"Bench\"\n"
                      "  Start Group\n    Name = \"ComponentID\"\n    Class = \"DMTF|ComponentID|001\"\n    ID = 1\n"
                      "    Start Attribute\n      Name = \"Manufacturer\"\n      ID = 1\n      Access = Read-Only\n"
                      "      Type = String(32)\n      Value = \"Velt Lab\"\n    End Attribute\n  End Group\n";
    for (int g = 2; g <= kGroups; ++g) {
        mif += "  Start Group\n    Name = \"Group " + std::to_string(g) + "\"\n    Class = \"BENCH|G" + std::to_string(g) +
               "|001\"\n    ID = " + std::to_string(g) + "\n"
               "    Start Attribute\n      Name = \"Level\"\n      ID = 1\n      Access = Read-Write\n"
               "      Type = Integer\n      Value = 3\n    End Attribute\n"
               "    Start Attribute\n      Name = \"Label\"\n      ID = 2\n      Access = Read-Only\n"
               "      Type = String(16)\n      Value = \"x\"\n    End Attribute\n  End Group\n";
    }
    return mif + "End Component\n";
}

// The engine started, one local connection whose internal database holds the components.
struct Lab {
    // Declared first so that the short polls are in force before the Service Provider and the
    // engine start, and are put back only after both have gone.
    platform::TimingOverride quick{[] {
        platform::TimingProfile t;
        t.bifAttributePauseMs = 0;
        t.pollMs = 1;
        return t;
    }()};
    std::unique_ptr<enginetest::LocalSp> sp = std::make_unique<enginetest::LocalSp>();
    DteConnection* connection = nullptr;
    workbench::ConnectionList connections;
    bool ok = false;

    // Each failure returns early with `ok` still false. The object counts as constructed all the
    // same, so the destructor runs and stops an engine that had started.
    Lab() {
        DteStartupBlock block{};
        if (!sp->running() || DteStartup(&block) == 0) return;
        connection = DteOpenConnection("", "local", "");
        if (!connection) return;
        connections.add({"local", 36865, connection});
        const std::string path = sp->folder() + "/bench.mif";
        std::ofstream(path) << bigMif();
        for (int i = 0; i < kComponents; ++i) {
            if (DteDbInstallComponent(path.c_str(), connection, nullptr) != kDteSuccess) return;
        }
        ok = true;
    }
    ~Lab() {
        // The constructor may have returned before the engine started, hence the test. This body
        // runs before the members are destroyed, so the engine stops while the Service Provider
        // still exists.
        if (DteIsStarted()) DteShutdown();
    }
};

// Built at the first call, inside the first benchmark and so outside the timed parts, then shared
// by every list and repetition: the 100 installs are done once.
Lab& lab() {
    static Lab l;
    return l;
}

// The order is the benchmark's argument: 0 to 3 are cast straight to these values, so a new kind
// needs the registered range extended too.
enum class Kind { Commands, Components, Groups, ClassStrings };

// Counts the entries by walking to the zero id that ends each list; a null list counts as 0.
// Groups and class strings make the same call, and only the command in the query tells them apart.
std::size_t queryAlone(Kind kind, const workbench::WizardQuery& q) {
    DteRequestBlock b;
    b.connection = q.connection;
    b.command = q.command;
    b.requestMode = q.requestMode;
    b.componentId = q.componentId;
    std::size_t n = 0, bytes = 0;
    switch (kind) {
        case Kind::Commands:
            // The bound of 40 is tested before the element is read, so the walk reads no further
            // than index 39.
            for (const std::uint32_t* s = DteListCandidateCommands(&b); s && n < 40 && s[n] != 0;) ++n;
            break;
        case Kind::Components:
            // Testing each name makes the walk touch the entry's contents; the sum is kept from
            // the optimizer below.
            for (const DteComponentInfo* c = DteListCandidateComponents(&b); c && c->id != 0; ++c, ++n) bytes += c->name != nullptr;
            break;
        case Kind::Groups:
        case Kind::ClassStrings:
            for (const DteGroupInfo* g = DteListCandidateGroups(&b); g && g->groupId != 0; ++g, ++n) bytes += g->name != nullptr;
            break;
    }
    benchmark::DoNotOptimize(bytes);
    return n;
}

// Returns the number of lines the source gave. Moving the texts out empties the strings but leaves
// that count as it was.
std::size_t wizardFill(Kind kind, workbench::WizardSource& source, const workbench::WizardQuery& q,
                       workbench::WizardLinesModel& list) {
    std::vector<workbench::WizardLine> lines;
    switch (kind) {
        case Kind::Commands: lines = source.commands(q); break;
        case Kind::Components: lines = source.components(q); break;
        case Kind::Groups: lines = source.groups(q); break;
        case Kind::ClassStrings: lines = source.classStrings(q); break;
    }
    // The wizard's screen lines, then the dialog's list model (emptied first, as each step's
    // list is a new one).
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (workbench::WizardLine& l : lines) texts.push_back(std::move(l.text));
    list.setLines({});
    list.setLines(std::move(texts));
    return lines.size();
}

void FillWizardList(benchmark::State& state) {
    Lab& l = lab();
    if (!l.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    const auto kind = static_cast<Kind>(state.range(0));
    workbench::WizardQuery q;
    q.connection = l.connection;
    q.command = kind == Kind::ClassStrings ? workbench::dmi_cmd::kListComponentsByClass : workbench::dmi_cmd::kGetAttribute;
    q.requestMode = 0;
    // Component 50, from the middle of the database; it matters to the list of one component's
    // groups.
    q.componentId = kComponents / 2;
    const std::unique_ptr<workbench::WizardSource> source = workbench::makeEngineWizardSource(l.connections, nullptr);
    workbench::WizardLinesModel list;
    double queryMs = 0, fillMs = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        entries = queryAlone(kind, q);
        const double a = msSince(t);
        t = Clock::now();
        const std::size_t lines = wizardFill(kind, *source, q, list);
        const double b = msSince(t);
        // A ratio means something only if both sides handled the same entries, so a differing
        // count ends the run before its times are added.
        if (lines != entries) {
            state.SkipWithError("the wizard's list and the query differ");
            break;
        }
        queryMs += a;
        fillMs += b;
        // Manual time is in seconds: 2 ms of query and 3 ms of fill are reported as 0.005.
        state.SetIterationTime((a + b) / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["query_ms"] = queryMs / n;
    state.counters["fill_ms"] = fillMs / n;
    // A ratio of the sums, not a mean of each turn's ratio: 40 ms of queries and 60 ms of fills
    // give 1.5, and one odd short query weighs little.
    state.counters["ratio"] = queryMs > 0 ? fillMs / queryMs : 0;
}

}  // namespace

// 0 commands, 1 components, 2 groups of one component, 3 the class strings of every group.
BENCHMARK(FillWizardList)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(7)
    ->ComputeStatistics("min", workbench::bench::minOf)
    ->ComputeStatistics("max", workbench::bench::maxOf)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return workbench::bench::runOffscreen(argc, argv); }
