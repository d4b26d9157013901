// velt2: the Velt Workbench.
#include <QApplication>

#include "workbench/engine_facade.h"
#include "workbench/ini_profile.h"
#include "workbench/message_port.h"
#include "workbench/shell_dialogs.h"
#include "workbench/velt_app.h"

// Sets up what the workbench needs, in order: the Qt application before any message box, then the
// profile and the engine. The box port is a local object, so its pointer is withdrawn before it
// goes.
int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velt2"));
    workbench::QtMessageBoxPort boxes;
    workbench::setMessageBoxPort(&boxes);
    workbench::IniProfile profile(workbench::defaultProfilePath());
    std::unique_ptr<workbench::EngineFacade> engine = workbench::makeLinkedEngine();
    const int rc = workbench::runWorkbench(profile, *engine);
    workbench::setMessageBoxPort(nullptr);
    return rc;
}
