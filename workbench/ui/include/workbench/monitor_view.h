// The Test Monitor and the Event Monitor: scrolling views over every line their engine channel
// delivers (channel 4: each command's Service Provider input and output as the logger writes
// it; channel 3: the indications that arrive), with keys, Clear, Save Report and printing.
// Engine threads only queue copies of their lines (LineQueue); the view takes them in batches
// on the window thread and repaints once per batch.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

#include "workbench/channel_sink.h"
#include "workbench/doc_view.h"
#include "workbench/line_queue.h"
#include "workbench/monitor_lines.h"
#include "workbench/monitor_report.h"

class QPrinter;
class QScrollBar;

namespace workbench {

class MonitorCanvas;

// Queues every line for one view and wakes it once per batch; never blocks an engine thread.
class MonitorSink final : public ChannelSink {
public:
    explicit MonitorSink(QObject* target) : target_(target) {}
    bool post(unsigned message, ChannelPayload payload) override;
    void send(unsigned message, const std::string& line) override;
    LineQueue& queue() { return queue_; }
    // Wake-ups posted to the view so far (each hands over every line waiting by then).
    unsigned wakeUps() const { return wakeUps_.load(); }

private:
    void push(std::string line);
    QObject* const target_;
    LineQueue queue_;
    std::atomic<unsigned> wakeUps_{0};
};

class CMonitorView : public CView {
public:
    ~CMonitorView() override;

    const MonitorLines& lines() const { return lines_; }
    // The text of the printed page heading.
    virtual std::string reportTitle() const { return reportTitle_; }
    const std::string& reportPath() const { return reportPath_; }
    const std::string& defaultReportName() const { return defaultReportName_; }
    QScrollBar* verticalBar() const { return vbar_; }
    QScrollBar* horizontalBar() const { return hbar_; }
    int lineHeight() const { return lineHeight_; }
    int charWidth() const { return charWidth_; }
    const MonitorSink& sink() const { return *sink_; }

    void AddLine(std::string text);
    void ClearLines();
    void SaveReport();
    void SaveReportAs();
    // Writes the report to the report path; false, after a box with the system's reason, when
    // the file cannot be created or written.
    bool WriteReport();
    // Lines that engine threads queued, added now (the view's wake-up does this too).
    void takeQueuedLines();

    // The page layout for a printer, and the printout of the pages from..to (0 for all).
    PrintLayout printLayoutFor(QPrinter& printer) const;
    void printTo(QPrinter& printer);
    void Print();
    void PrintPreview();

    void onInitialUpdate() override;
    void onUpdate(CView* sender, long hint) override;

    // Painting of the canvas (the screen), one line below the other from the top line.
    void paintLines(QWidget* canvas);
    void canvasResized(int width, int height);

protected:
    CMonitorView(ViewKind kind, QWidget* parent, unsigned channel, unsigned nameString, unsigned reportNameString);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void addCommands();
    void updateBars();
    void onVerticalAction(int action);
    void onHorizontalAction(int action);

    MonitorLines lines_;
    std::string reportPath_;
    std::string defaultReportName_;
    std::string reportTitle_;
    std::string windowName_;
    unsigned channel_;
    unsigned nameString_;
    unsigned reportNameString_;
    bool subscribed_ = false;
    bool ctrlDown_ = false;
    int lineHeight_ = 0;
    int charWidth_ = 0;
    MonitorCanvas* canvas_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    std::unique_ptr<MonitorSink> sink_;
};

// Channel 4, "Test Monitor", report "TestInfo.txt".
class CTestMonView final : public CMonitorView {
public:
    explicit CTestMonView(QWidget* parent);
    std::string reportTitle() const override;
};

// Channel 3, "Event Monitor", report "Events.txt".
class CEventMonView final : public CMonitorView {
public:
    explicit CEventMonView(QWidget* parent);
    std::string reportTitle() const override;
};

// Makes the two monitor templates show these views (unless a test has put its own in place).
void registerMonitorViews();

}  // namespace workbench
