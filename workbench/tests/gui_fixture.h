// The offscreen workbench of the window tests: one QApplication, a fake engine, message boxes
// answered from a script, and a profile in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripted_boxes.h"
#include "workbench/engine_facade.h"
#include "workbench/ini_profile.h"
#include "workbench/message_port.h"
#include "workbench/velt_app.h"

namespace workbench::test {

// Stands in for the engine: calls are counted or stored in the public fields, and answers come
// from fields that a test sets beforehand. The TEL and connection arguments are ignored.
class FakeEngine final : public EngineFacade {
public:
    bool startup(std::uint32_t& status) override {
        ++startups;
        // The hook runs before status and result are read, so it can still change startStatus and
        // startOk for this very call.
        if (onStartup) onStartup();
        status = startStatus;
        return startOk;
    }
    void shutdown() override { ++shutdowns; }
    void setOptionWord(std::uint16_t value) override { optionWord = value; }
    std::string engineVersion() override { return "2.0.0.21 "; }
    std::string errorText(std::uint32_t) override { return "Unknown Error"; }
    std::uint16_t isTelRunning(std::uint32_t) override { return running.load(); }
    std::uint32_t handleCount(std::uint32_t) override { return steps; }
    void setAutoAlignment(std::uint16_t on) override { autoAlignment = on; }
    std::string connectionTarget(void*) override { return {}; }
    // The channel, sink and message are recorded even when the call reports failure. There is one
    // sink slot, so the latest subscription replaces the earlier one, and channels above 6 return
    // false.
    bool subscribeChannel(std::uint32_t channel, ChannelSink* s, std::uint32_t message) override {
        subscriptions.push_back(channel);
        sink = s;
        sinkMessage = message;
        return channel <= 6;
    }
    void unsubscribeChannel(std::uint32_t channel) override {
        unsubscriptions.push_back(channel);
        // The slot is cleared whichever channel is given up.
        sink = nullptr;
    }

    std::function<void()> onStartup;
    bool startOk = true;
    std::uint32_t startStatus = 0;
    // Atomic, so a test may change it while another thread asks whether a TEL is running.
    std::atomic<std::uint16_t> running{0};
    std::uint32_t steps = 0;
    std::atomic<int> startups{0}, shutdowns{0};
    std::uint16_t optionWord = 0xFFFF;
    std::uint16_t autoAlignment = 0;
    std::vector<std::uint32_t> subscriptions, unsubscriptions;
    ChannelSink* sink = nullptr;
    std::uint32_t sinkMessage = 0;
};

// Answers the modal dialogs the workbench opens, as a tester would: each action handles the next
// dialog that opens (fills it, presses its buttons). A dialog that stays open ten seconds (after
// its action, or with none) is a test failure and is rejected so that nothing hangs.
class ModalDialogs {
public:
    using Action = std::function<void(QDialog*)>;
    ModalDialogs();
    ~ModalDialogs();
    void then(Action action) { actions_.push_back(std::move(action)); }
    std::size_t pending() const { return actions_.size(); }
    // Object names of the dialogs handled, in order.
    const std::vector<std::string>& seen() const { return seen_; }

private:
    void poll();
    std::deque<Action> actions_;
    std::vector<std::string> seen_;
    QPointer<QDialog> last_;
    QPointer<QDialog> watched_;
    int stuckTicks_ = 0;
    QTimer* timer_ = nullptr;
};

// What a file dialog offered when it opened.
struct OfferedFileDialog {
    std::string title, name;
    QStringList filters;
};

class WorkbenchWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the application object (InitInstance not yet run).
    void makeApp();
    // Makes it and starts it; the start-up must succeed.
    void start();
    // Handles the messages the windows posted to each other.
    static void pump();
    std::string readProfileFile() const;
    // Runs the action on the next modal dialog once it is shown and wanted says it is the one
    // awaited (any, when not given); the dialog's own event loop runs meanwhile and the action
    // closes the dialog. Gives up after a guard time.
    static void whenModalOpens(std::function<void(QWidget* dialog)> action,
                               std::function<bool(QWidget* dialog)> wanted = nullptr);
    // Answers the next file dialog, once it is shown, with chooseFile (an empty path: Cancel);
    // what it offered is kept in offered when given. `answered` runs right after, before the
    // command that opened the dialog goes on (a folder removed there cannot take the file).
    static void answerFileDialog(const std::string& path, OfferedFileDialog* offered = nullptr,
                                 std::function<void()> answered = nullptr);
    // Handles posted events until the condition holds (at most a guard time); its last value.
    static bool pumpUntil(const std::function<bool()>& condition);

    std::filesystem::path dir_;
    std::string profilePath_;
    FakeEngine engine_;
    ScriptedBoxes boxes_;
    ModalDialogs modals_;
    std::unique_ptr<IniProfile> profile_;
    std::unique_ptr<CVeltApp> app_;
};

}  // namespace workbench::test
