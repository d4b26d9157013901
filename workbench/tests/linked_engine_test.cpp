// The shell on the engine linked into the program: the engine starts with the main window and
// stops once when the main window closes.
#include <QMdiArea>

#include "engine/dte.h"
#include "gui_fixture.h"
#include "workbench/main_frame.h"

namespace workbench::test {
namespace {

TEST_F(WorkbenchWindows, LinkedEngineStartsWithTheShellAndStopsWithIt) {
    std::unique_ptr<EngineFacade> linked = makeLinkedEngine();
    profile_ = std::make_unique<IniProfile>(profilePath_);
    app_ = std::make_unique<CVeltApp>(*profile_, *linked);
    ASSERT_TRUE(app_->InitInstance());
    pump();
    EXPECT_TRUE(DteIsStarted());
    EXPECT_EQ(linked->engineVersion(), "2.0.0.21 ");
    EXPECT_EQ(app_->mainFrame()->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(linked->isTelRunning(0), 0);

    EXPECT_TRUE(app_->mainFrame()->close());
    EXPECT_FALSE(DteIsStarted());
    EXPECT_TRUE(app_->engineShutDown());
    EXPECT_EQ(app_->ExitInstance(), 0);
    app_.reset();
}

}  // namespace
}  // namespace workbench::test
