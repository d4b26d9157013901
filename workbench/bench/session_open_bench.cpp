// Opening a session whose TEL has 10,000 steps and filling its TEL list view, beside loading the
// same .TEL file alone, in turns within one run. The figure is the ratio of the two ("ratio": the
// session window made, shown and filled; the view must be ready within 3 times the load alone,
// so the display list and the view are linear in the number of steps). "ratio_painted" adds the
// first paint of the window with the menu and toolbar switch it asks for, a cost that does not
// grow with the steps. Runs offscreen.
#include "offscreen_bench.h"

#include <QApplication>
#include <QListView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"
#include "workbench/doc_view.h"
#include "workbench/documents.h"
#include "workbench/engine_facade.h"
#include "workbench/ini_profile.h"
#include "workbench/session_file.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_list_form.h"
#include "workbench/velt_app.h"

namespace {

constexpr DteCommandCode kGetAttribute = 0x3001;
constexpr DteCommandCode kGetVersion = 0x1003;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A scratch folder with BIG.SSN and its BIG.TEL of `steps` steps (every tenth of three records).
class SessionOnDisk {
public:
    explicit SessionOnDisk(int steps) {
        char pattern[] = "/tmp/velt2-session-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        ssn_ = folder_ + "/BIG.SSN";
        tel_ = folder_ + "/BIG.TEL";
        const DteHandle tel = DteCreateTel();
        for (int i = 0; i < steps; ++i) {
            const std::uint16_t records = i % 10 == 0 ? 3 : 1;
            DteTelCommand* array = DteInitTelCommands(nullptr, records);
            for (std::uint16_t r = 0; r < records; ++r) {
                array[r].command = records == 3 ? kGetAttribute : kGetVersion;
                array[r].connectionNumber = 1;
            }
            array[0].repeat = 1;
            DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(array));
        }
        ok_ = DteSaveTelFile(tel, tel_.c_str()) == kDteSuccess;
        DteDestroyTel(tel);
        workbench::SessionFileContents contents;
        contents.words = workbench::sessionWordsOf(workbench::SessionSettingWords{});
        ok_ = ok_ && workbench::writeSessionFile(ssn_, contents) == workbench::SessionFileStatus::Ok;
    }
    ~SessionOnDisk() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool ok() const { return ok_; }
    const std::string& folder() const { return folder_; }
    const std::string& ssn() const { return ssn_; }
    const std::string& tel() const { return tel_; }

private:
    std::string folder_, ssn_, tel_;
    bool ok_ = false;
};

void OpenSessionAndFillTheView(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    SessionOnDisk files(steps);
    setenv("XDG_CONFIG_HOME", files.folder().c_str(), 1);
    setenv("XDG_DATA_HOME", files.folder().c_str(), 1);
    workbench::IniProfile profile(files.folder() + "/velt2.ini");
    std::unique_ptr<workbench::EngineFacade> engine = workbench::makeLinkedEngine();
    workbench::CVeltApp app(profile, *engine);
    if (!files.ok() || !app.InitInstance()) {
        state.SkipWithError("set-up failed");
        return;
    }
    double loadMs = 0, openMs = 0, paintMs = 0;
    for (auto _ : state) {
        // The .TEL alone.
        auto start = Clock::now();
        const DteHandle tel = DteLoadTelFile(files.tel().c_str(), nullptr, nullptr);
        const double load = millisecondsSince(start);
        benchmark::DoNotOptimize(tel);
        DteDestroyTel(tel);

        // The session: its file, its TEL, the display list and the list view, shown.
        app.QueryCloseSessions();
        start = Clock::now();
        workbench::CDocument* doc = app.sessionTemplate()->openDocumentFile(files.ssn());
        const double open = millisecondsSince(start);
        // The first paint of the new window, with the menu and toolbar switch it asks for.
        start = Clock::now();
        QCoreApplication::processEvents();
        const double paint = millisecondsSince(start);
        auto* view = doc ? dynamic_cast<workbench::CTelListForm*>(doc->firstViewOfKind(workbench::ViewKind::TelList))
                         : nullptr;
        if (!view || view->lineCount() != steps) {
            state.SkipWithError("the view was not filled");
            break;
        }
        loadMs += load;
        openMs += open;
        paintMs += paint;
        state.SetIterationTime((load + open) / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / n;
    state.counters["open_ms"] = openMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["ratio"] = loadMs > 0 ? openMs / loadMs : 0;
    state.counters["ratio_painted"] = loadMs > 0 ? (openMs + paintMs) / loadMs : 0;
    app.QueryCloseSessions();
    app.ExitInstance();
}

}  // namespace

// 10,000 steps is the figure asked for; 40,000 shows how the window's fixed cost wanes.
BENCHMARK(OpenSessionAndFillTheView)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(9)
    ->ComputeStatistics("min", workbench::bench::minOf)
    ->ComputeStatistics("max", workbench::bench::maxOf)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return workbench::bench::runOffscreen(argc, argv); }
