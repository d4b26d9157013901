// One component into one or both databases of a system.
#include "workbench/install_component.h"

#include <QApplication>

#include "platform/paths.h"
#include "workbench/connection_engine.h"
#include "workbench/engine_facade.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"

namespace workbench {
namespace {

// Installs in up to two blocking steps, the SP database first and the internal database second,
// under one wait box. A failed step shows the engine's error text and makes the result 0; the
// result stays 1 when each step that ran succeeded. A failure in the second step does not take
// back the first.
constexpr const char* kFailedCaption = "Component Installation Failed";

}  // namespace

int InstallComponent(void* connection, int choice, const std::string& spPath, const std::string& internalPath) {
    auto* box = new CPleaseWaitDlg(mainFrame());
    box->SetCaption("Installing A Component (" + engine().connectionTarget(connection) + ")");
    int result = 1;
    ConnectionEngine& eng = connectionEngine();
    if (choice == kInstallSp || choice == kInstallBoth) {
        box->SetLines("Installing the component", platform::upperCopy(spPath), "into the SP database");
        std::uint32_t status = 0;
        std::uint32_t id = 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The call fills id and status through references, so both are read only after
        // RunBlockingCall has returned.
        RunBlockingCall([&] { id = eng.spInstallComponent(spPath, connection, status); });
        QApplication::restoreOverrideCursor();
        // This step reports failure by a zero id, with the reason in status; the internal step
        // below has no id and reports success by a zero status.
        if (id == 0) {
            ShowWarningBox(nullptr, kFailedCaption, engine().errorText(status));
            result = 0;
        }
    }
    // With both databases chosen, a failed SP step has set result to 0, so the internal database
    // stays untouched.
    if ((choice == kInstallInternal || choice == kInstallBoth) && result == 1) {
        box->SetLines("Installing the component", platform::upperCopy(internalPath),
                      "into the VELT internal database");
        std::uint32_t status = 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        RunBlockingCall([&] { status = eng.dbInstallComponent(internalPath, connection); });
        QApplication::restoreOverrideCursor();
        if (status != 0) {
            ShowWarningBox(nullptr, kFailedCaption, engine().errorText(status));
            result = 0;
        }
    }
    box->close();
    return result;
}

}  // namespace workbench
