// The workbench on the linked engine against an in-process Service Provider.
#include "system_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>

#include "engine/dte.h"
#include "resources/command_ids.h"
#include "workbench/main_frame.h"
#include "workbench/new_connection_dialog.h"
#include "workbench/shell_events.h"

namespace workbench::test {
namespace {

// Runs the workbench against a Service Provider in the same process. SetUp starts the provider,
// startLinked builds the linked engine, the profile and the application on top, and TearDown
// undoes this from the application down to the provider. startLinked has to come before
// connectThroughTheDialog, which uses app_. That helper arranges the answer to the dialog first
// and routes the menu command second, and what the dialog offered stays in offered_ for the test
// to check.
std::vector<std::string> comboTexts(QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i) out.push_back(toBytes(combo->itemText(i)));
    return out;
}

}  // namespace

void SystemWindows::SetUp() {
    WorkbenchWindows::SetUp();
    sp_ = std::make_unique<enginetest::LocalSp>();
    // A fatal failure here skips the test body but TearDown still runs, so TearDown has to cope
    // with app_ being null.
    ASSERT_TRUE(sp_->running()) << sp_->error();
}

void SystemWindows::TearDown() {
    // The engine is shut down only if the application started it and the test has not already done
    // so; connections go first, while the engine still runs.
    if (app_ && app_->started() && !app_->engineShutDown()) {
        app_->DisconnectAll(false);
        app_->ShutdownEngine();
    }
    if (DteIsStarted()) DteShutdown();  // started by a test beside the application
    WorkbenchWindows::TearDown();
    // The application was built on *linked_, so linked_ goes after the base class's teardown, and
    // the provider goes last.
    linked_.reset();
    sp_.reset();
}

void SystemWindows::startLinked() {
    linked_ = makeLinkedEngine();
    profile_ = std::make_unique<IniProfile>(profilePath_);
    app_ = std::make_unique<CVeltApp>(*profile_, *linked_);
    ASSERT_TRUE(app_->InitInstance());
    pump();
}

void SystemWindows::answerConnectDialog(const std::string& system, const std::string& rpcType,
                                        const std::string& folder, bool cancel) {
    // The strings are captured by value because the lambda runs later, when the reference
    // parameters may no longer exist.
    whenModalOpens([this, system, rpcType, folder, cancel](QWidget* w) {
        auto* dialog = dynamic_cast<CNewConnectionDlg*>(w);
        if (!dialog) {
            w->close();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("1010"));
        auto* rpc = dialog->findChild<QComboBox*>(QStringLiteral("1011"));
        auto* transport = dialog->findChild<QComboBox*>(QStringLiteral("1012"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1"));
        offered_ = {};
        offered_.rpcTypes = comboTexts(rpc);
        offered_.transports = comboTexts(transport);
        offered_.okEnabledAtFirst = ok->isEnabled();
        offered_.otherMethodsEnabled = false;
        for (const char* id : {"1014", "1015", "1016"}) {
            offered_.otherMethodsEnabled |= dialog->findChild<QRadioButton*>(QString::fromLatin1(id))->isEnabled();
        }
        offered_.directory1Enabled = dialog->findChild<QLineEdit*>(QStringLiteral("1018"))->isEnabled();
        // One character is typed and erased to see whether OK follows the name; erasing it also
        // keeps it out of the system name typed below.
        QTest::keyClicks(name, QStringLiteral("x"));
        offered_.okEnabledWithName = ok->isEnabled();
        QTest::keyClick(name, Qt::Key_Backspace);
        offered_.okEnabledAfterErase = ok->isEnabled();
        if (cancel) {
            dialog->findChild<QPushButton*>(QStringLiteral("2"))->click();
            return;
        }
        QTest::keyClicks(name, fromBytes(system));
        const int at = rpc->findText(fromBytes(rpcType));
        if (at >= 0) {
            rpc->setCurrentIndex(at);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is
            // emitted by hand. An rpcType not in the list gives -1 and leaves the selection alone.
            emit rpc->activated(at);
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("1017"))->setText(fromBytes(folder));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

unsigned SystemWindows::connectThroughTheDialog(const std::string& system, const std::string& folder) {
    const std::size_t before = app_->connections().count();
    answerConnectDialog(system, "local", folder);
    app_->mainFrame()->routeCommand(cmd::kNewConnection);
    pump();
    // Exactly one new entry counts as success, and it is then the last one; otherwise the result
    // is 0.
    if (app_->connections().count() != before + 1) return 0;
    return app_->connections().entries().back().commandId;
}

std::string SystemWindows::writeMif(const std::string& folder, const std::string& fileName,
                                    const std::string& component, unsigned readings) const {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + fileName;
    // Binary mode keeps the line ends as plain \n, and an existing file of that name is
    // overwritten.
    std::ofstream out(path, std::ios::binary);
    out << "Start Component\n"
           "  Name = \"" << component << "\"\n"
           "  Description = \"A meter for the window tests\"\n"
           "  Start Group\n"
           "    Name = \"ComponentID\"\n"
           "    Class = \"DMTF|ComponentID|001\"\n"
           "    ID = 1\n"
           "    Start Attribute\n"
           "      Name = \"Manufacturer\"\n"
           "      ID = 1\n"
           "      Access = Read-Only\n"
           "      Storage = Common\n"
           "      Type = String(64)\n"
           "      Value = \"Lab Works\"\n"
           "    End Attribute\n"
           "    Start Attribute\n"
           "      Name = \"Readings\"\n"
           "      ID = 2\n"
           "      Access = Read-Write\n"
           "      Type = Counter\n"
           "      Value = " << readings << "\n"
           "    End Attribute\n"
           "  End Group\n"
           "End Component\n";
    return path;
}

}  // namespace workbench::test
