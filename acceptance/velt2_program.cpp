// velt2's main() with a tester in its message loop.
#include "velt2_program.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "workbench/engine_facade.h"
#include "workbench/ini_profile.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/shell_dialogs.h"
#include "workbench/velt_app.h"

namespace acceptance {
namespace {

// After a session that failed half way: every dialog closed, the connections and the engine
// ended, the loop left (the workbench would otherwise stay open).
void endAfterAFailure(workbench::CVeltApp& app) {
    for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i) {
        QApplication::activeModalWidget()->close();
        QCoreApplication::processEvents();
    }
    if (app.started() && !app.engineShutDown()) {
        app.DisconnectAll(false);
        app.ShutdownEngine();
    }
    QCoreApplication::exit(2);
}

}  // namespace

int runVelt2(const std::function<void(workbench::CVeltApp&, workbench::CMainFrame&)>& session) {
    workbench::QtMessageBoxPort boxes;
    workbench::setMessageBoxPort(&boxes);
    workbench::IniProfile profile(workbench::defaultProfilePath());
    std::unique_ptr<workbench::EngineFacade> engine = workbench::makeLinkedEngine();

    // Started once the start-up is over (the start-up may run the loop itself, e.g. while it
    // restores connections behind its wait box).
    std::function<void()> begin;
    begin = [&] {
        workbench::CVeltApp* app = workbench::CVeltApp::instance();
        if (!app || !app->started() || !app->mainFrame()) {
            QTimer::singleShot(10, begin);
            return;
        }
        session(*app, *app->mainFrame());
        if (workbench::mainFrame() && workbench::mainFrame()->isVisible()) {
            ADD_FAILURE() << "the workbench was still open when the tester left";
            endAfterAFailure(*app);
        }
    };
    QTimer::singleShot(0, begin);
    const int rc = workbench::runWorkbench(profile, *engine);
    workbench::setMessageBoxPort(nullptr);
    return rc;
}

}  // namespace acceptance
