// Names a session derives from its own, as one table, and the number check of the dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "workbench/number_fields.h"
#include "workbench/session_paths.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_submit.h"

namespace workbench {
namespace {

struct PathCase {
    const char* session;
    const char* tel;
    const char* log;
    const char* title;
};

TEST(SessionPaths, TelAndLogBesideTheSession) {
    const PathCase cases[] = {
        {"C:\\TESTS\\RUN1.SSN", "C:\\TESTS\\RUN1.TEL", "C:\\TESTS\\RUN1.LOG", "RUN1.SSN"},
        {"/lab/tests/run1.ssn", "/lab/tests/run1.TEL", "/lab/tests/run1.LOG", "run1.ssn"},
        // A dotted folder keeps its name: only the last component is cut at its dot.
        {"C:\\A.B\\RUN1", "C:\\A.B\\RUN1.TEL", "C:\\A.B\\RUN1.LOG", "RUN1"},
        {"/lab/a.b/RUN1", "/lab/a.b/RUN1.TEL", "/lab/a.b/RUN1.LOG", "RUN1"},
        {"RUN1", "RUN1.TEL", "RUN1.LOG", "RUN1"},
        {"/lab/run.2.SSN", "/lab/run.2.TEL", "/lab/run.2.LOG", "run.2.SSN"},
        {"/lab/mixed\\sep/R.SSN", "/lab/mixed\\sep/R.TEL", "/lab/mixed\\sep/R.LOG", "R.SSN"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(sessionTelPath(c.session), c.tel) << c.session;
        EXPECT_EQ(sessionLogPath(c.session), c.log) << c.session;
        // A named session submits with the log beside it; the fallback for an unnamed session is
        // tested separately with an empty path.
        EXPECT_EQ(logPathForSubmit(c.session), c.log) << c.session;
        // The title is the last component with its extension, in the case in which it was typed.
        EXPECT_EQ(fileTitleOf(c.session), c.title) << c.session;
    }
}

TEST(SessionPaths, DefaultsLiveInTheUsersDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/home/t/data", 1);
    EXPECT_EQ(userDataFolder(), "/home/t/data/velt2");
    EXPECT_EQ(defaultLogPath(), "/home/t/data/velt2/VELTLOG.LOG");
    EXPECT_EQ(logPathForSubmit(""), "/home/t/data/velt2/VELTLOG.LOG");
    // An unset variable and an empty one are different states, so a variable that was not set is
    // removed again instead of being set to an empty string.
    if (saved) {
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(SessionPaths, AbsoluteFormsAndFolders) {
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(absolutePath("logs/a.log"), cwd + "/logs/a.log");
    EXPECT_EQ(absolutePath("/abs/a.log"), "/abs/a.log");
    // An empty path means that none was given, so it stays empty and does not turn into the
    // current folder.
    EXPECT_EQ(absolutePath(""), "");
    EXPECT_EQ(withTrailingSeparator("/data"), "/data/");
    EXPECT_EQ(withTrailingSeparator("/data/"), "/data/");
    EXPECT_EQ(withTrailingSeparator("C:\\data\\"), "C:\\data\\");
    // A separator added to an empty path would make it the root folder.
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_EQ(folderOf("/lab/logs/a.log"), "/lab/logs");
    EXPECT_EQ(folderOf("/a.log"), "/");
    EXPECT_EQ(folderOf("a.log"), "");
}

TEST(SubmitRecords, PathsForTheEngineAreAbsoluteAndTheDataFolderGainsItsSeparator) {
    resetShellGlobals();
    const std::string cwd = std::filesystem::current_path().string();
    DataFileDirectory = "data files";
    SessionSettings.EnableTestLogging = 1;
    SessionSettings.LogResultsToFile = 1;
    SessionSettings.LogResultsToMonitor = 0;
    SessionSettings.LogVolatileData = 0;
    {
        // The numbers are the TEL, the iteration count and the simultaneous limit, all different
        // so that swapped fields would show. The truncate option expected below is not set in this
        // test; it is the value left by resetShellGlobals.
        const SubmitPlan plan("logs/run.log", 7, 4, 3);
        EXPECT_EQ(plan.logFile(), cwd + "/logs/run.log");
        EXPECT_STREQ(plan.logOptions().fileName, (cwd + "/logs/run.log").c_str());
        EXPECT_EQ(plan.logOptions().logToFile, 1);
        EXPECT_EQ(plan.logOptions().logToMonitor, 0);
        EXPECT_EQ(plan.logOptions().showVolatile, 0);
        EXPECT_EQ(plan.logOptions().truncate, 1);
        EXPECT_EQ(plan.record().tel, 7u);
        EXPECT_EQ(plan.record().iterationCount, 4);
        EXPECT_EQ(plan.record().maxSimultaneous, 3);
        EXPECT_STREQ(plan.record().dataFileDirectory, (cwd + "/data files/").c_str());
    }
    // Building the plan changes the global setting too: it gains the separator but stays relative,
    // while only the engine's record holds the absolute form.
    EXPECT_EQ(DataFileDirectory, "data files/");  // the setting keeps its separator
    // Test logging off: neither output, whatever the two switches say.
    SessionSettings.EnableTestLogging = 0;
    DataFileDirectory.clear();
    const SubmitPlan quiet("/abs/x.log", 7, 1, 1);
    EXPECT_EQ(quiet.logOptions().logToFile, 0);
    EXPECT_EQ(quiet.logOptions().logToMonitor, 0);
    // With no data folder the engine gets a null pointer, not an empty string or the current
    // folder.
    EXPECT_EQ(quiet.record().dataFileDirectory, nullptr);
    // The dialog's values become the session's defaults.
    takeSubmitDialogValues({65535, 50, false});
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 65535);
    EXPECT_EQ(SessionSettings.DefaultMaxSimultaneous, 50);
    EXPECT_EQ(SessionSettings.EnableTestLogging, 1u);
    EXPECT_TRUE(submitAsksForLogFile());
    EXPECT_FALSE(submitDialogPresets().disableResultLogging);
    resetShellGlobals();
}

TEST(NumberFields, UnsignedChecks) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
        const char* message;
    };
    // Text that is not made of plain digits, apart from surrounding spaces, gets the message about
    // a positive integer. Digits outside the range get the message with the limits, even when the
    // number is too large for 32 bits, as 99999999999 is.
    const Case cases[] = {
        {"1", true, 1, ""},
        {"65535", true, 65535, ""},
        {" 12 ", true, 12, ""},
        {"0", false, 0, "Please enter an integer between 1 and 65535."},
        {"65536", false, 0, "Please enter an integer between 1 and 65535."},
        {"99999999999", false, 0, "Please enter an integer between 1 and 65535."},
        {"", false, 0, "Please enter a positive integer."},
        {"-5", false, 0, "Please enter a positive integer."},
        {"12a", false, 0, "Please enter a positive integer."},
        {"0x10", false, 0, "Please enter a positive integer."},
    };
    for (const Case& c : cases) {
        const NumberFieldCheck r = checkUnsignedField(c.text, 1, 65535);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        // The value is compared only for accepted text; the 0 in the refused rows just fills the
        // field.
        if (c.ok) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace workbench
