// The installer's main window: the banner, the progress bar, the boxes of the workers and the
// completion box; its creation starts the installer's course.
#pragma once

#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "setup/message_box_port.h"
#include "setup/setup_flow.h"

class QPainter;

namespace setup {

// Paints the banner and the bar for a client area of width x height at the given progress.
void paintInstallerScene(QPainter& painter, int width, int height, int progress);

// The window's icon for a mode (drawn, no artwork files).
QIcon setupIcon(SetupMode mode);

class InstallerWindow : public QWidget, private SetupWindowPort {
    Q_OBJECT

public:
    InstallerWindow(SetupMode mode, SetupPlaces places, platform::Registry registry, MessageBoxPort& boxes);
    ~InstallerWindow() override;

    SetupFlow& flow() { return flow_; }
    // The placement of the normal (not maximized) window: W/8, 3H/8, 3W/4 x H/4.
    static QRect normalPlacement(int maximizedWidth, int maximizedHeight);

signals:
    // The completion box was closed and the window is closing.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // SetupWindowPort, called from the workers.
    void showFailure(const std::string& text, const std::string& caption) override;
    void progressChanged() override;
    void filesHandled() override;

    // Runs fn on the window's thread and waits for it; returns at once when the window closes.
    void callOnWindowThread(std::function<void()> fn);
    void shutDown();
    void showCompletion();

    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool closed = false;
    };

    MessageBoxPort& boxes_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    SetupFlow flow_;
    bool shutDown_ = false;
};

}  // namespace setup
