// What the dialog tests share: a Qt application, boxes that tests answer and record (with the
// thread that showed them), and a wait that keeps the event loop going.
#pragma once

#include <QApplication>
#include <QThread>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "diag/diag_app.h"
#include "sim_fixture.h"

namespace diag::test {

class RecordingBoxes final : public MessageBoxPort {
public:
    BoxAnswer show(const BoxRequest& box) override
    {
        shown.push_back(box);
        onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        if (answers.empty()) return BoxAnswer::Ok;
        const BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<BoxRequest> shown;
    std::vector<bool> onUiThread;
    std::deque<BoxAnswer> answers;
};

class UiFixture : public SimFixture {
protected:
    // Processes events until the condition holds (a generous limit).
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return true;
    }

    int argc_ = 1;
    char name_[16] = "diagui_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication app_{argc_, argv_};
};

}  // namespace diag::test
