// The offscreen workbench on the linked engine, connected to a real Service Provider started in
// this process on a private socket, with short engine waits; and helpers that answer the
// connection dialog as a tester would. The window tests that need the engine and a Service
// Provider (connections, installs, monitors, TEL runs) all start from this fixture.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "platform/timing.h"
#include "quick_timing.h"
#include "read_file.h"
#include "sp_fixture_engine.h"

namespace workbench::test {

// What the connection dialog showed when it opened.
struct OfferedConnectDialog {
    std::vector<std::string> rpcTypes, transports;
    bool okEnabledAtFirst = true;
    bool okEnabledWithName = false;
    bool okEnabledAfterErase = true;
    bool otherMethodsEnabled = true;
    bool directory1Enabled = true;
};

class SystemWindows : public WorkbenchWindows {
protected:
    void SetUp() override;
    void TearDown() override;
    // The application on the linked engine, started.
    void startLinked();
    // Answers the next connection dialog (cancel: Cancel) and records what it offered.
    void answerConnectDialog(const std::string& system, const std::string& rpcType, const std::string& folder,
                             bool cancel = false);
    // Connects through the menu command; the new entry's command id.
    unsigned connectThroughTheDialog(const std::string& system, const std::string& folder = {});
    // A small MIF of the named component written into the folder (made when missing); its path.
    std::string writeMif(const std::string& folder, const std::string& fileName, const std::string& component,
                         unsigned readings = 3) const;

    platform::TimingOverride quick_{quickEngineTiming()};
    std::unique_ptr<enginetest::LocalSp> sp_;
    std::unique_ptr<EngineFacade> linked_;
    OfferedConnectDialog offered_;
};

}  // namespace workbench::test
