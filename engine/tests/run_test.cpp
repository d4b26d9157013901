// TEL runs: issue order, the in-flight limit, the golden log, retries of failed transports,
// connections closed mid-run, stops and shut-downs during a run, and handle counter wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "run_fixture_engine.h"
#include "run/command_cell.h"
#include "commands/dmi2_cmd_base.h"
#include "run/run_state.h"
#include "splog/sp_log.h"

namespace {

using enginetest::EngineRun;
using enginetest::StepSpec;
using Lines = std::vector<std::string>;

// Runs whole TELs through a started engine against an in-process Service Provider and compares
// three views of a run: the calls the executors made, the lines the log wrote, and the progress
// and completion messages that reached the sink. The observer callback records calls in one
// shared, mutex-guarded object, which the fixture clears before a test and hands out as copies.
// Tests that must catch a run while it is busy slow the provider down with setFault, wait until
// some calls have been sent, then stop, close or shut down, and count only after the run has
// ended.
constexpr DteCommandCode kGetVersion = 0x1003;
constexpr DteCommandCode kGetConfig = 0x1004;

// What the executors send, in order, and how many calls are with the SP at once.
struct Observed {
    // Guards the other fields except jitter, which is atomic. The random generator is included,
    // because drawing a number changes its state.
    std::mutex mutex;
    std::vector<DteCommandCode> sent;
    // One entry per attempt, so a retried command appears several times under the same handle.
    std::vector<std::pair<std::uint32_t, DteCommandCode>> byHandle;
    int now = 0;
    // Highest value that now has reached since the last reset.
    int most = 0;
    std::atomic<bool> jitter{false};
    std::minstd_rand random{7};
};

Observed& observed()
{
    static Observed o;
    return o;
}

// Called once when a call begins and once when it returns; the two must pair up, or now would
// drift and most would report a false peak.
void observe(DteCommandCode code, std::uint32_t handle, bool entering)
{
    Observed& o = observed();
    int pauseUs = 0;
    {
        std::lock_guard lock(o.mutex);
        if (entering) {
            o.sent.push_back(code);
            o.byHandle.emplace_back(handle, code);
            // The increment comes before the comparison, so a first call alone already gives a
            // peak of 1.
            o.most = std::max(o.most, ++o.now);
            if (o.jitter.load()) {
                pauseUs = static_cast<int>(o.random() % 3000);
            }
        } else {
            --o.now;
        }
    }
    // The pause of at most 2999 microseconds comes after the lock is released. Sleeping under the
    // lock would hold up the other callers here and keep their calls from overlapping.
    if (pauseUs > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));  // the SP's random latency
    }
}

class Runs : public EngineRun {
protected:
    // The record outlives a test because it is static, so it is emptied here before the observer
    // is installed. The random generator is not seeded again: its sequence continues from one test
    // to the next within a process.
    void SetUp() override
    {
        EngineRun::SetUp();
        Observed& o = observed();
        std::lock_guard lock(o.mutex);
        o.sent.clear();
        o.byHandle.clear();
        o.now = 0;
        o.most = 0;
        o.jitter = true;
        DteSetCommandObserver(&observe);
    }
    // Detaches the observer before the engine is torn down, the reverse of the order in SetUp.
    void TearDown() override
    {
        DteSetCommandObserver(nullptr);
        EngineRun::TearDown();
    }
    // Returns a copy made under the lock, so a test can poll it while executors are still adding
    // entries.
    static std::vector<DteCommandCode> sent()
    {
        std::lock_guard lock(observed().mutex);
        return observed().sent;
    }
    // The commands sent, in the order of their handles (two in flight may reach the SP in
    // either order), and whether the handles are consecutive.
    static std::vector<DteCommandCode> sentByHandle(bool& consecutive)
    {
        std::lock_guard lock(observed().mutex);
        auto sorted = observed().byHandle;
        // Pairs sort by handle first. Handles 7, 8, 9 count as consecutive; 7, 8, 10 do not, and
        // neither do 7, 7, 8, so a run with a retry reports false. An empty record reports true.
        std::sort(sorted.begin(), sorted.end());
        std::vector<DteCommandCode> codes;
        consecutive = true;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            codes.push_back(sorted[i].second);
            consecutive = consecutive && (i == 0 || sorted[i].first == sorted[i - 1].first + 1);
        }
        return codes;
    }
    // The handles of the commands sent, in ascending order (a retried command once).
    static std::vector<std::uint32_t> sentHandles()
    {
        std::lock_guard lock(observed().mutex);
        std::vector<std::uint32_t> handles;
        for (const auto& [handle, code] : observed().byHandle) {
            handles.push_back(handle);
        }
        // unique drops only neighbouring duplicates, so the sort must come first. The order is
        // plainly numeric and does not follow a counter that wraps.
        std::sort(handles.begin(), handles.end());
        handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
        return handles;
    }
    static int most()
    {
        std::lock_guard lock(observed().mutex);
        return observed().most;
    }
    // The command names of the log's blocks, in log order.
    static Lines blockNames(const Lines& log)
    {
        Lines names;
        for (const std::string& line : log) {
            // rfind with position 0 matches only at the start of the line; 15 is the length of the
            // prefix, including its two trailing spaces.
            if (line.rfind("Command Name:  ", 0) == 0) {
                names.push_back(line.substr(15));
            }
        }
        return names;
    }
    static std::vector<std::uint32_t> blockHandles(const Lines& log)
    {
        std::vector<std::uint32_t> handles;
        for (const std::string& line : log) {
            if (line.rfind("Command Handle:  ", 0) == 0) {
                // The prefix is 17 characters long and the rest must begin with a decimal number,
                // or stoul throws. Tests that call this therefore turn volatile values on with
                // setLog first.
                handles.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(17))));
            }
        }
        return handles;
    }
    // A file that cannot be opened gives an empty string, not an error, so callers that need
    // content must check for it.
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Runs, IssuesInTelOrderWithinTheLimitAndLogsInHandleOrder)
{
    // One iteration is 2 + 1 = 3 commands, so three iterations give the 9 calls, 9 blocks and both
    // progress values of 9 checked below.
    const DteHandle tel = makeTel({{kGetVersion, 2}, {kGetConfig, 1}});
    setLog(1, 0, 1);
    ASSERT_TRUE(run(tel, 3, 2));
    const Lines log = sink.takeLines();
    const std::vector<DteCommandCode> expected{kGetVersion, kGetVersion, kGetConfig, kGetVersion, kGetVersion,
                                               kGetConfig,  kGetVersion, kGetVersion, kGetConfig};
    bool consecutive = false;
    // Compared by handle because, with two calls in flight, the order of arrival may differ from
    // the order of issue.
    EXPECT_EQ(sentByHandle(consecutive), expected);
    EXPECT_TRUE(consecutive);
    EXPECT_EQ(most(), 2) << "at most K commands in flight, and K is reached";
    EXPECT_EQ(blockNames(log), (Lines{"DmiGetVersion", "DmiGetVersion", "DmiGetConfig", "DmiGetVersion", "DmiGetVersion",
                                      "DmiGetConfig", "DmiGetVersion", "DmiGetVersion", "DmiGetConfig"}));
    const auto handles = blockHandles(log);
    ASSERT_EQ(handles.size(), 9u);
    for (std::size_t i = 1; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i], handles[0] + i) << "consecutive handles, logged in handle order";
    }
    EXPECT_EQ(sink.lastProgress(kDteProgressExecuted), 9);
    EXPECT_EQ(sink.lastProgress(kDteProgressLogged), 9);
    EXPECT_EQ(sink.completions(), 1);
    EXPECT_EQ(DteIsTelRunning(tel), 0);
    EXPECT_EQ(DteRunActive(), 0);
}

TEST_F(Runs, LogFileEqualsTheGoldenLog)
{
    const DteHandle tel = makeTel({{kGetVersion, 2}, {kGetConfig, 1}});
    const std::string path = folder + "/golden-run.log";
    // Volatile values are hidden, so handles, which may differ from run to run, cannot make the
    // text differ from the stored file.
    setLog(0, 1, 0, path);
    ASSERT_TRUE(run(tel, 3, 2));
    // ENGINE_WRITE_GOLDEN=<file> writes this run's log there, to renew the golden file on purpose.
    if (const char* out = std::getenv("ENGINE_WRITE_GOLDEN")) {
        // The temporary stream is closed at the end of this statement. If the variable names the
        // golden file itself, the read below already sees the new text.
        std::ofstream(out) << readFile(path);
    }
    const std::string golden = readFile(std::string(ENGINE_TEST_DATA) + "/get_version_config.log");
    // A missing golden file reads as empty; without this check it would match an empty log.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(readFile(path), golden);
}

TEST_F(Runs, OneInFlightRunsOneAtATime)
{
    // The random pauses in observe would expose a second call in flight, so a peak of 1 shows that
    // the limit holds.
    const DteHandle tel = makeTel({{kGetVersion, 2}, {kGetConfig, 1}});
    ASSERT_TRUE(run(tel, 3, 1));
    EXPECT_EQ(most(), 1);
    EXPECT_EQ(sent().size(), 9u);
    EXPECT_EQ(blockNames(sink.takeLines()).size(), 9u);
}

TEST_F(Runs, FiftyInFlightOverTwoHundredCommands)
{
    // 50 iterations of 3 + 1 commands make 200. The peak is checked only as an upper bound, since
    // how many of the fifty executors overlap depends on timing.
    const DteHandle tel = makeTel({{kGetVersion, 3}, {kGetConfig, 1}});
    setLog(1, 0, 1);
    ASSERT_TRUE(run(tel, 50, 200));  // a maximum above 50 means every executor
    EXPECT_EQ(sent().size(), 200u);
    EXPECT_LE(most(), 50);
    const Lines log = sink.takeLines();
    const auto handles = blockHandles(log);
    ASSERT_EQ(handles.size(), 200u);
    for (std::size_t i = 1; i < handles.size(); ++i) {
        ASSERT_EQ(handles[i], handles[0] + i);
    }
    EXPECT_EQ(sink.lastProgress(kDteProgressExecuted), 200);
    EXPECT_EQ(sink.completions(), 1);
}

TEST_F(Runs, SubmitChecksItsRecord)
{
    const DteHandle tel = makeTel({{kGetVersion, 1}});
    const DteHandle empty = makeTel({});
    const DteHandle zeroRepeat = makeTel({{kGetVersion, 0}});
    EXPECT_EQ(DteSubmitTel(nullptr), 0x6000060Au);
    // A handle of another type gets a different code from a null record. Below, zero iterations, a
    // zero in-flight limit and a zero repeat count all share one code.
    EXPECT_EQ(submit(DteCreateHandle(dte_handle_type::kWizardCommands), 1, 1), 0x60000608u);
    EXPECT_EQ(submit(empty, 1, 1), 0x6000090Cu);
    EXPECT_EQ(submit(tel, 0, 1), 0x60000D03u);
    EXPECT_EQ(submit(tel, 1, 0), 0x60000D03u);
    EXPECT_EQ(submit(zeroRepeat, 1, 1), 0x60000D03u);
    EXPECT_EQ(DteRunActive(), 0) << "a refused submit starts nothing";

    // Twenty calls, one at a time, at 20 ms take at least 400 ms, which leaves the run active
    // while the next checks are made.
    sp->setFault(kGetVersion, 0, 0, 20);  // every call slow
    ASSERT_EQ(submit(tel, 20, 1), kDteSuccess);
    EXPECT_EQ(submit(tel, 1, 1), 0x6000090Bu) << "submit during a run is refused";
    EXPECT_EQ(DteRunUsesTel(tel), 1);
    EXPECT_EQ(DteDestroyTel(tel), 0x6000090Bu) << "a TEL whose run has not completed stays";
    DteStopTel(1);
    // The stop does not end the run at once; the completion must arrive before the delay is
    // cleared and the test ends.
    ASSERT_TRUE(sink.waitForCompletions(1));
    sp->setFault(kGetVersion, 0, 0, 0);
}

TEST_F(Runs, TransportFailuresAreRetriedFiftyTimes)
{
    const DteHandle tel = makeTel({{kGetVersion, 1}});
    // Sixty failures outlast the first attempt and its 50 retries, so the command ends with the
    // error: 51 calls, and 60 - 51 = 9 failures unused.
    sp->setFault(kGetVersion, 0x503, 60, 0);
    ASSERT_TRUE(run(tel, 1, 1));
    EXPECT_EQ(sent().size(), 51u);
    const Lines log = sink.takeLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "  Error Description:  RPC Server Unavailable"), log.end());
    // The SP answered 51 of its 60 failures: nine are left.
    DmiHandle handle = 0;
    // Opens a session directly with the provider, past the engine, to use up the remaining
    // failures: calls 0 to 8 return 0x503 and call 9 succeeds.
    ASSERT_EQ(DmiRegister(&handle), 0u);
    for (int i = 0; i < 10; ++i) {
        DmiString* level = nullptr;
        DmiString* description = nullptr;
        DmiFileTypeList* types = nullptr;
        EXPECT_EQ(DmiGetVersion(handle, &level, &description, &types), i < 9 ? 0x503u : 0u) << i;
        ReleaseDmiString(level, 0);
        ReleaseDmiString(description, 0);
        ReleaseDmiFileTypeList(types, 0);
    }
    DmiUnregister(handle);
}

TEST_F(Runs, TwoCommFailuresThenSuccessTakeThreeCalls)
{
    const DteHandle tel = makeTel({{kGetVersion, 1}});
    // Two failures use up the fault, so the third attempt succeeds and its status is the one
    // logged.
    sp->setFault(kGetVersion, 0x500, 2, 0);
    ASSERT_TRUE(run(tel, 1, 1));
    EXPECT_EQ(sent().size(), 3u);
    const Lines log = sink.takeLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "  ErrorStatus:  0x0"), log.end());
}

TEST_F(Runs, ARetryKeepsTheIntendedCorruption)
{
    constexpr DteCommandCode kSetConfig = 0x1005;
    // The fourth value is the intended error, which makes the engine send a bad language string on
    // purpose. A retry has to send the same bad argument again, or the logged result would no
    // longer fit the intended error.
    const DteHandle tel = makeTel({{kSetConfig, 1, 1, 0x60000915}});
    sp->setFault(kSetConfig, 0x503, 2, 0);
    ASSERT_TRUE(run(tel, 1, 1));
    EXPECT_EQ(sent().size(), 3u);
    const Lines log = sink.takeLines();
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("    Body: ") + DteIllegalString), log.end())
        << "the third attempt still carries the ill-formed language";
    EXPECT_NE(std::find(log.begin(), log.end(), "    <0x106> Illegal to set:  Ill formed language"), log.end());
    // The two failed attempts leave no status in the log; only the final result is written.
    EXPECT_EQ(std::find(log.begin(), log.end(), "  ErrorStatus:  0x503"), log.end());
}

TEST_F(Runs, MissingConnectionLogsTheWarningAndCompletes)
{
    // The middle step names connection 3, but only one is open. The engine warns in place of a
    // block and goes on, so the executed count is 2 for three steps.
    const DteHandle tel = makeTel({{kGetVersion, 1}, {kGetConfig, 1, 3}, {kGetVersion, 1}});
    ASSERT_TRUE(run(tel, 1, 2));
    EXPECT_EQ(sent().size(), 2u) << "the command without connection is not sent";
    const Lines log = sink.takeLines();
    EXPECT_EQ(blockNames(log), (Lines{"DmiGetVersion", "DmiGetVersion"}));
    const auto warning = std::find(log.begin(), log.end(), "  !!WARNING!!  Unable to submit this command: DmiGetConfig");
    ASSERT_NE(warning, log.end());
    EXPECT_EQ(*(warning + 1), "    Connection #3 does not exist.");
    EXPECT_EQ(sink.lastProgress(kDteProgressExecuted), 2);
}

TEST_F(Runs, ClosingAConnectionMidRunNeverSendsItsCommandsToTheRenumberedOne)
{
    DteConnection* second = DteOpenConnection("", "local", "");
    ASSERT_NE(second, nullptr);
    const DteHandle tel = makeTel({{kGetVersion, 1, 1}});
    sp->setFault(kGetVersion, 0, 0, 20);
    // One call at a time at 20 ms keeps most of the ten commands unissued when the first
    // connection closes.
    ASSERT_EQ(submit(tel, 10, 1), kDteSuccess);
    while (sent().size() < 2) {
        std::this_thread::yield();
    }
    DteCloseConnection(connection);  // the second connection is number 1 now
    connection = nullptr;
    ASSERT_EQ(DteConnectionNumber(second), 1u);
    ASSERT_TRUE(sink.waitForCompletions(1));
    sp->setFault(kGetVersion, 0, 0, 0);
    // Read only after the completion, when the count is final.
    const std::size_t ran = sent().size();
    EXPECT_LT(ran, 10u) << "later commands of the closed connection are not sent";
    const Lines log = sink.takeLines();
    EXPECT_EQ(blockNames(log).size(), ran);
    const auto warnings = std::count(log.begin(), log.end(), "    Connection #1 does not exist.");
    // Each of the ten commands yields either a block or a warning: if 3 ran, 7 warnings follow. A
    // command sent over the renumbered connection would upset this sum.
    EXPECT_EQ(static_cast<std::size_t>(warnings), 10u - ran);
    EXPECT_EQ(sink.lastProgress(kDteProgressExecuted), static_cast<std::int64_t>(ran));
}

TEST_F(Runs, StopWithASlowSpThenResubmit)
{
    // Four commands per iteration, so ten iterations would send 40; the stop has to leave fewer.
    const DteHandle tel = makeTel({{kGetVersion, 3}, {kGetConfig, 1}});
    sp->setFault(kGetVersion, 0, 0, 30);
    ASSERT_EQ(submit(tel, 10, 2), kDteSuccess);
    while (sent().size() < 2) {
        std::this_thread::yield();
    }
    DteStopTel(1);
    ASSERT_TRUE(sink.waitForCompletions(1));
    const std::size_t sentBeforeStop = sent().size();
    EXPECT_LT(sentBeforeStop, 40u);
    EXPECT_EQ(blockNames(sink.takeLines()).size(), sentBeforeStop) << "every command the SP executed is logged";
    EXPECT_EQ(DteIsTelRunning(tel), 0);

    sp->setFault(kGetVersion, 0, 0, 0);
    observed().sent.clear();
    ASSERT_TRUE(run(tel, 2, 2)) << "a run after a stop completes";
    // Two iterations of four commands. Steps left over from the stopped run would change this
    // number.
    EXPECT_EQ(sent().size(), 8u) << "the next run starts its steps afresh";
    ASSERT_TRUE(run(tel, 1, 2)) << "and so does every later run";
    // The stopped run posted a completion too, which makes three with the two later runs.
    EXPECT_EQ(sink.completions(), 3);
}

TEST_F(Runs, ShutdownDuringARunEndsEveryThread)
{
    const DteHandle tel = makeTel({{kGetVersion, 5}, {0x1001, 1}});
    sp->setFault(kGetVersion, 0, 0, 10);
    ASSERT_EQ(submit(tel, 20, 4), kDteSuccess);
    while (sent().size() < 4) {
        std::this_thread::yield();
    }
    DteShutdown();  // joins the scheduler, the logger and every executor
    EXPECT_FALSE(DteIsStarted());
    // The provider is separate from the engine and keeps its fault across the shut-down, so the
    // delay is cleared before the next run.
    sp->setFault(kGetVersion, 0, 0, 0);
    DteStartupBlock block{};
    ASSERT_EQ(DteStartup(&block), 1);
    EXPECT_EQ(DteRunActive(), 0) << "a new engine has no run";
    // The restarted engine gets its sink subscriptions and its connection again before a TEL is
    // run on it.
    DteSubscribeChannel(kDteChannelProgress, &sink, enginetest::kProgressMessage);
    DteSubscribeChannel(kDteChannelTestMonitor, &sink, enginetest::kMonitorMessage);
    DteSubscribeChannel(kDteChannelTelCompleted, &sink, enginetest::kCompletedMessage);
    ASSERT_NE(DteOpenConnection("", "local", ""), nullptr);
    const DteHandle again = makeTel({{kGetConfig, 2}});
    EXPECT_TRUE(run(again, 1, 2));
}

TEST_F(Runs, ShutdownDuringAFileLoggedRunWritesEveryBlockOfTheCommandsThatRan)
{
    const DteHandle tel = makeTel({{kGetVersion, 3}, {kGetConfig, 1}});
    const std::string path = folder + "/shutdown.log";
    setLog(1, 1, 0, path);
    sp->setFault(kGetVersion, 0, 0, 10);
    ASSERT_EQ(submit(tel, 50, 4), kDteSuccess);
    // Six calls have begun out of 50 x 4 = 200, so the shut-down falls in the middle of the run.
    while (sent().size() < 6) {
        std::this_thread::yield();
    }
    DteShutdown();
    sp->setFault(kGetVersion, 0, 0, 0);
    const std::string text = readFile(path);
    Lines log;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        log.push_back(line);
    }
    const std::size_t ran = sent().size();
    EXPECT_LT(ran, 200u) << "the shut-down ended the run";
    EXPECT_EQ(blockNames(log).size(), ran) << "every command that ran has its block";
    // The blocks are those of the commands sent, in handle order. A cell handed to an executor
    // that reached it only after the stop was never sent and has no block, so its handle may be
    // missing between two blocks.
    EXPECT_EQ(blockHandles(log), sentHandles());
    EXPECT_EQ(DteRunActive(), 0) << "the shut-down ended the run";
    // The same call is refused with 0x6000090B while a run is using the TEL.
    EXPECT_EQ(DteDestroyTel(tel), kDteSuccess) << "the stopped run's TEL is free again";
    tels.clear();
    ASSERT_GE(log.size(), 2u);
    // getline yields a final empty string only if the text ends in two line breaks, that is, a
    // blank line after the separator. A block cut off at the separator would fail here.
    EXPECT_EQ(log.back(), "") << "the last block is complete";
    EXPECT_EQ(log[log.size() - 2], std::string(kDteOutputSeparator));
}

TEST_F(Runs, RegisterAndUnregisterPairs)
{
    // Open sessions go 1, 0, then nothing to close, then 1, 2, 1, 0. So six of the seven commands
    // succeed and one is reported as illegal.
    const DteHandle tel =
        makeTel({{0x1001, 1}, {0x1002, 1}, {0x1002, 1}, {0x1001, 1}, {0x1001, 1}, {0x1002, 1}, {0x1002, 1}});
    ASSERT_TRUE(run(tel, 1, 1));
    const Lines log = sink.takeLines();
    EXPECT_EQ(blockNames(log), (Lines{"DmiRegister", "DmiUnregister", "DmiUnregister", "DmiRegister", "DmiRegister",
                                      "DmiUnregister", "DmiUnregister"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "  Illegal Unregister attempted."), 1)
        << "only the second unregister of the first pair finds nothing";
    EXPECT_EQ(std::count(log.begin(), log.end(), "  Session Handle:  VOLATILE"), 6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "  ErrorStatus:  0x0"), 6);
    EXPECT_TRUE(sent().empty()) << "the logger performs them; no executor sends them";
}

TEST_F(Runs, BothLogOutputsOffStillCompletesAndRegistersNothing)
{
    const DteHandle tel = makeTel({{0x1001, 2}, {kGetVersion, 1}});
    setLog(0, 0, 0);
    ASSERT_TRUE(run(tel, 2, 2));
    EXPECT_TRUE(sink.takeLines().empty());
    // Commands count as logged even with no output: (2 + 1) x 2 = 6. Only the two version calls
    // reach an executor.
    EXPECT_EQ(sink.lastProgress(kDteProgressLogged), 6);
    EXPECT_EQ(sent().size(), 2u);
    setLog(0, 0, 1);
    // The four registers of the run above would have left sessions to close, had they been carried
    // out.
    const DteHandle unregister = makeTel({{0x1002, 1}});
    ASSERT_TRUE(run(unregister, 1, 1));
    const Lines log = sink.takeLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "  Illegal Unregister attempted."), log.end())
        << "no session was opened while both outputs were off";
}

// One sequence of what the executors send and what the log writes, in the order it happens.
std::vector<std::string>& sequence()
{
    static std::vector<std::string> events;
    return events;
}
// One mutex serves both callbacks below, so sends and log lines fall into a single order even when
// they come from different threads.
std::mutex sequenceMutex;

void sequenceSent(DteCommandCode code, std::uint32_t, bool entering)
{
    if (entering) {
        std::lock_guard lock(sequenceMutex);
        sequence().push_back("sent " + std::to_string(code));
    }
}

std::uint16_t sequenceLine(const char* line)
{
    std::lock_guard lock(sequenceMutex);
    sequence().emplace_back(line);
    return 1;
}

TEST_F(Runs, DatabaseChangeHoldsTheLogUntilTheRunHasIssuedEverything)
{
    sequence().clear();
    // Replaces the fixture's observer, so this test adds no random pauses and leaves the shared
    // record empty. TearDown detaches whichever observer is set.
    DteSetCommandObserver(&sequenceSent);
    DteSetMonitorSender(&sequenceLine);
    const DteHandle tel = makeTel({{0x4001, 1}, {kGetVersion, 4}});
    ASSERT_TRUE(run(tel, 2, 1));
    DteSetMonitorSender(nullptr);
    std::lock_guard lock(sequenceMutex);
    const auto& events = sequence();
    const auto lastSent = std::find_if(events.rbegin(), events.rend(), [](const std::string& e) {
        return e.rfind("sent ", 0) == 0;
    });
    const auto firstLine = std::find_if(events.begin(), events.end(), [](const std::string& e) {
        return e.rfind("sent ", 0) != 0;
    });
    ASSERT_NE(lastSent, events.rend());
    ASSERT_NE(firstLine, events.end());
    // The right side turns the reverse iterator into a forward index: with 5 events and the last
    // send at index 3, rend - lastSent is 4, and less 1 gives 3.
    EXPECT_GT(firstLine - events.begin(), events.rend() - lastSent - 1)
        << "nothing is logged before the last command was sent";
    // 4099 is 0x1003 in decimal, sent four times in each of two iterations.
    EXPECT_EQ(std::count(events.begin(), events.end(), "sent 4099"), 8);
    EXPECT_EQ(*firstLine, "Command Name:  DmiAddComponent");
}

TEST_F(Runs, HandleCounterWrapsDuringARun)
{
    // Six commands start just below the top of the 32-bit range. After 0xFFFFFFFF the counter goes
    // to 1, skipping 0, and the log keeps the order of issue although the numbers fall.
    DteSetLastCommandHandle(0xFFFFFFFDu);
    const DteHandle tel = makeTel({{kGetVersion, 2}, {kGetConfig, 1}});
    setLog(1, 0, 1);
    ASSERT_TRUE(run(tel, 2, 2));
    const auto handles = blockHandles(sink.takeLines());
    EXPECT_EQ(handles, (std::vector<std::uint32_t>{0xFFFFFFFEu, 0xFFFFFFFFu, 1, 2, 3, 4}));
}

}  // namespace
