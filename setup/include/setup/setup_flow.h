// The installer's course: a file thread handles the four files, then (started from the window's
// thread when the file thread reports) a registry thread writes or removes the entries; the
// progress counts five steps, and the completion is taken once after the last one.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "setup/setup_logic.h"
#include "setup/setup_texts.h"

namespace setup {

// What the workers need of the main window. The calls come from the worker threads.
class SetupWindowPort {
public:
    virtual ~SetupWindowPort() = default;
    // A failure box (error icon, OK) owned by the main window; returns when it is closed.
    virtual void showFailure(const std::string& text, const std::string& caption) = 0;
    // The progress changed: repaint the window.
    virtual void progressChanged() = 0;
    // The file thread is done: the window's thread calls SetupFlow::startRegistryStep, and this
    // returns after it (or at once when the window is closing).
    virtual void filesHandled() = 0;
};

class SetupFlow {
public:
    SetupFlow(SetupMode mode, SetupPlaces places, platform::Registry registry, SetupWindowPort& window);
    ~SetupFlow();  // stops and joins
    SetupFlow(const SetupFlow&) = delete;
    SetupFlow& operator=(const SetupFlow&) = delete;

    SetupMode mode() const { return mode_; }
    const SetupPlaces& places() const { return places_; }

    // Starts the file thread (window creation).
    void start();
    // Starts the registry thread (the file thread's report, on the window's thread).
    void startRegistryStep();

    int progress() const { return progress_.load(); }
    // After a paint: true once, when all five steps are done; sets the finished flag.
    bool takeCompletion();

    // The window closes: steps not yet begun are not done. The window must first make its
    // port calls return; then this joins the threads.
    void stop();
    // Waits until both threads have ended (tests).
    void wait();

    // Files that could not be copied or deleted.
    int failedFiles() const { return failedFiles_.load(); }
    // Every step done and every file handled.
    bool succeeded() const { return progress() == kProgressSteps && failedFiles() == 0; }

    // The completion box's text and caption for the mode and the outcome.
    std::string completionText() const;
    std::string completionCaption() const;

private:
    void installFiles();
    void uninstallFiles();
    void registryStep();
    void stepDone();

    const SetupMode mode_;
    const SetupPlaces places_;
    platform::Registry registry_;
    SetupWindowPort& window_;

    std::atomic<int> progress_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> anyCopied_{false};
    std::atomic<int> failedFiles_{0};

    std::mutex threadsMutex_;  // guards the two thread objects
    std::thread fileThread_;
    std::thread registryThread_;
};

}  // namespace setup
