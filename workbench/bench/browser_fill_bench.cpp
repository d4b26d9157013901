// Filling the database browser's tree model, beside the engine queries alone, against an
// in-process Service Provider of 500 components, one of them with a group of 10,000 attributes
// (10,000 rows of the tree) and one with a table of 10,000 rows (and one of 10 rows) of 20
// attributes, in turns within one run:
//   - the component listing of the Service Provider's database (the browse cache): the model's
//     fill of the tree's root against the first and next component reads alone;
//   - expanding the group of 10,000 attributes, in the browse cache and in the internal
//     database: the model's fill of the group's nodes against the first and next attribute reads
//     alone.
// The model fills as the window's tree does, with a please-wait sink that takes every line (it
// shows nothing), so its reads of the component and group for the box's lines count. Each round
// times both sides over the same number of fills, the side that goes first taking turns; each
// figure is the model's time over the queries' time, as the minimum, median and maximum of eleven
// rounds after one round that warms both up. Memory: the heap the model holds per node shown, and what expanding the table of
// 10,000 rows holds beside expanding the one of 10 rows (a table's rows are never read).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "browse_fixture_engine.h"
#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "engine/dte_connection.h"
#include "engine/dte_database.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"
#include "workbench/browse_queries.h"
#include "workbench/browser_tree_model.h"

namespace {

using namespace workbench;

constexpr int kComponents = 500;
constexpr int kWideAttributes = 10000;
constexpr int kTableAttributes = 20;
constexpr int kManyRows = 10000;
constexpr int kFewRows = 10;
constexpr int kRounds = 11;
constexpr int kComponentFills = 60;
constexpr int kGroupFills = 1;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A template group keyed by its first attribute and its table of `rows` rows.
std::string tableGroup(const std::string& name, int id, int rows) {
    std::string t = "  Start Group\n    Name = \"" + name + "\"\n    Class = \"Bench|" + name + "|001\"\n    Key = 1\n";
    for (int a = 1; a <= kTableAttributes; ++a) {
        t += "    Start Attribute\n      Name = \"Column " + std::to_string(a) + "\"\n      ID = " + std::to_string(a) +
             "\n      Access = Read-Write\n      Type = Integer\n      Value = 0\n    End Attribute\n";
    }
    t += "  End Group\n  Start Table\n    Name = \"" + name + "\"\n    Class = \"Bench|" + name + "|001\"\n    ID = " +
         std::to_string(id) + "\n";
    for (int r = 1; r <= rows; ++r) {
        t += "    {" + std::to_string(r);
        for (int a = 2; a <= kTableAttributes; ++a) t += ", " + std::to_string(r * a);
        t += "}\n";
    }
    return t + "  End Table\n";
}

std::string tablesMif() {
    return "Start Component\n  Name = \"Bench Tables\"\n  Start Group\n    Name = \"ComponentID\"\n"
           "    Class = \"DMTF|ComponentID|001\"\n    ID = 1\n    Start Attribute\n      Name = \"Manufacturer\"\n"
           "      ID = 1\n      Access = Read-Only\n      Type = String(32)\n      Value = \"Bench\"\n"
           "    End Attribute\n  End Group\n" +
           tableGroup("Many", 2, kManyRows) + tableGroup("Few", 3, kFewRows) + "End Component\n";
}

// A component whose group 2 has the attributes.
std::string wideMif() {
    std::string t = "Start Component\n  Name = \"Bench Wide\"\n  Start Group\n    Name = \"ComponentID\"\n"
                    "    Class = \"DMTF|ComponentID|001\"\n    ID = 1\n    Start Attribute\n      Name = \"Manufacturer\"\n"
                    "      ID = 1\n      Access = Read-Only\n      Type = String(32)\n      Value = \"Bench\"\n"
                    "    End Attribute\n  End Group\n  Start Group\n    Name = \"Wide\"\n    Class = \"Bench|Wide|001\"\n"
                    "    ID = 2\n";
    for (int a = 1; a <= kWideAttributes; ++a) {
        t += "    Start Attribute\n      Name = \"Attribute " + std::to_string(a) + "\"\n      ID = " +
             std::to_string(a) + "\n      Access = Read-Only\n      Type = Integer\n      Value = " + std::to_string(a) +
             "\n    End Attribute\n";
    }
    return t + "  End Group\nEnd Component\n";
}

// Takes the lines as the window's box does, showing nothing.
class SilentBox final : public BrowserFillProgress {
public:
    bool begin(const std::string&) override { return true; }
    void setLines(const std::string& a, const std::string& b, const std::string& c) override {
        benchmark::DoNotOptimize(a.size() + b.size() + c.size());
    }
    void end() override {}
};

std::size_t listComponents(DteConnection* c) {
    std::size_t n = 0;
    DteRequestBlock b = browseBlock(c, browse_kind::kServiceProvider);
    for (const DteComponentInfo* i = DteBrowseFirstComponent(&b); i; i = DteBrowseNextComponent(&b)) ++n;
    return n;
}

std::size_t listAttributes(DteConnection* c, int kind, std::uint32_t component, std::uint32_t group) {
    BrowseQueries& q = linkedBrowseQueries(kind);
    std::size_t n = 0;
    DteRequestBlock b = browseBlock(c, kind, component, group);
    for (const DteAttributeInfo* a = q.firstAttribute(b); a; a = q.nextAttribute(b)) ++n;
    return n;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

struct Figures {
    std::vector<double> ratios;
    void add(double model, double queries) { ratios.push_back(model / queries); }
};

// The model over one database of the connection, its root filled.
struct Tree {
    Tree(DteConnection* c, int kind) {
        model.setDatabase(&linkedBrowseQueries(kind), c, kind);
        model.setProgress(&box);
        model.fillComponents();
    }
    QModelIndex group(std::uint32_t component, std::uint32_t id) {
        model.fillChildren(model.componentIndex(component));
        return model.groupIndex(component, id);
    }
    SilentBox box;
    BrowserTreeModel model;
};

void BM_BrowserTreeFillVersusQueries(benchmark::State& state) {
    platform::TimingProfile quick = bench::quickBenchTiming();
    quick.installPollMs = 1;
    platform::TimingOverride timing(quick);
    enginetest::LocalSp sp;
    if (!sp.running()) {
        state.SkipWithError(sp.error().c_str());
        return;
    }
    DmiHandle direct = 0;
    DmiRegister(&direct);
    for (int i = 0; i < kComponents - 3; ++i) {
        if (enginetest::installMif(direct, enginetest::generatedMif("Bench " + std::to_string(i), 3, 5)) == 0) {
            state.SkipWithError("the components could not be installed");
            return;
        }
    }
    const DmiId spTables = enginetest::installMif(direct, tablesMif());
    const std::string wide = wideMif();
    const DmiId spWide = enginetest::installMif(direct, wide);
    const std::string mif = (std::filesystem::path(sp.folder()) / "wide.mif").string();
    std::ofstream(mif, std::ios::binary) << wide;
    DteStartup(nullptr);
    DteConnection* c = DteOpenConnection("bench", "local", "ncalrpc");
    std::uint32_t internalWide = 0;
    const auto until = Clock::now() + std::chrono::minutes(5);
    while (c && DteGetBrowseScanState(c) != dte_scan_state::kDone && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!c || spTables == 0 || spWide == 0 || DteDbInstallComponent(mif.c_str(), c, &internalWide) != 0 ||
        listComponents(c) != static_cast<std::size_t>(kComponents) ||
        listAttributes(c, browse_kind::kServiceProvider, spWide, 2) != kWideAttributes ||
        listAttributes(c, browse_kind::kInternal, internalWide, 2) != kWideAttributes) {
        state.SkipWithError("the Service Provider's database or the internal one is not as expected");
        return;
    }

    Figures components, spGroup, internalGroup;
    double bytesPerNode = 0, manyRowsBytes = 0, fewRowsBytes = 0;
    for (auto _ : state) {
        for (int round = 0; round <= kRounds; ++round) {
            Tree listing(c, browse_kind::kServiceProvider);
            Tree sp0(c, browse_kind::kServiceProvider);
            Tree internal(c, browse_kind::kInternal);
            const QModelIndex spMany = sp0.group(spWide, 2);
            const QModelIndex internalMany = internal.group(internalWide, 2);
            if (!spMany.isValid() || !internalMany.isValid()) {
                state.SkipWithError("the group of 10,000 attributes is not in the tree");
                return;
            }

            // The two sides of each pair take turns at going first.
            const bool modelFirst = round % 2 == 1;
            const auto pair = [modelFirst](const std::function<void()>& queries, const std::function<void()>& model) {
                double q = 0, m = 0;
                for (int side = 0; side < 2; ++side) {
                    const bool timeModel = (side == 0) == modelFirst;
                    const auto start = Clock::now();
                    (timeModel ? model : queries)();
                    (timeModel ? m : q) = secondsSince(start);
                }
                return std::pair{m, q};
            };
            const auto [model, queries] = pair(
                [&] { for (int i = 0; i < kComponentFills; ++i) benchmark::DoNotOptimize(listComponents(c)); },
                [&] { for (int i = 0; i < kComponentFills; ++i) listing.model.fillComponents(); });
            const auto [spModel, spQueries] = pair(
                [&] { for (int i = 0; i < kGroupFills; ++i) benchmark::DoNotOptimize(listAttributes(c, 0, spWide, 2)); },
                [&] { for (int i = 0; i < kGroupFills; ++i) sp0.model.fillChildren(spMany); });
            const auto [internalModel, internalQueries] = pair(
                [&] { for (int i = 0; i < kGroupFills; ++i) benchmark::DoNotOptimize(listAttributes(c, 1, internalWide, 2)); },
                [&] { for (int i = 0; i < kGroupFills; ++i) internal.model.fillChildren(internalMany); });
            if (round == 0) continue;  // the warm-up
            components.add(model, queries);
            spGroup.add(spModel, spQueries);
            internalGroup.add(internalModel, internalQueries);
        }

        // Memory: a model of the root alone per node, then one group expanded of each size.
        const std::size_t before = heapInUse();
        auto tree = std::make_unique<Tree>(c, browse_kind::kServiceProvider);
        bytesPerNode = static_cast<double>(heapInUse() - before) / static_cast<double>(tree->model.nodeCount());
        tree->model.fillChildren(tree->model.componentIndex(spTables));
        const std::size_t grouped = heapInUse();
        tree->model.fillChildren(tree->model.groupIndex(spTables, 3));
        fewRowsBytes = static_cast<double>(heapInUse() - grouped);
        const std::size_t few = heapInUse();
        tree->model.fillChildren(tree->model.groupIndex(spTables, 2));
        manyRowsBytes = static_cast<double>(heapInUse() - few);
        tree->model.fillChildren(tree->model.componentIndex(spWide));
        const std::size_t beforeWide = heapInUse();
        tree->model.fillChildren(tree->model.groupIndex(spWide, 2));
        state.counters["bytes_per_node_10000"] =
            static_cast<double>(heapInUse() - beforeWide) / static_cast<double>(kWideAttributes);
        state.counters["nodes"] = static_cast<double>(tree->model.nodeCount());
    }
    bench::reportSpread(state, "components", components.ratios);
    bench::reportSpread(state, "sp_group", spGroup.ratios);
    bench::reportSpread(state, "internal_group", internalGroup.ratios);
    state.counters["bytes_per_node"] = bytesPerNode;
    state.counters["bytes_10_rows"] = fewRowsBytes;
    state.counters["bytes_10000_rows"] = manyRowsBytes;
    DteCloseConnection(c);
    DmiUnregister(direct);
    DteShutdown();
}
BENCHMARK(BM_BrowserTreeFillVersusQueries)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
