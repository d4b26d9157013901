// Stations of the transmit-and-receive test without windows: each has its adapter on a machine
// of its own that joins a real segment folder, its counts, and a view whose timer thread
// plays the dialog's timer; a sniffer on the folder hears every frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "diag/adapter.h"
#include "diag/txrx_test.h"
#include "drivers/segment_wire.h"
#include "segment_sniffer.h"
#include "sim_fixture.h"

namespace diag::test {

using namespace std::chrono_literals;

// The worker's thread sets texts, the timer's thread adds those of each tick and the test's thread
// reads them; mutex_ guards what they share. ended_ is never lowered, so a view serves one run.
class HeadlessTxRxView final : public TxRxView {
public:
    HeadlessTxRxView(TxRxCounts& counts, CAdapter& adapter, int progressMaximum)
        : counts_(counts), adapter_(adapter), progressMaximum_(progressMaximum) {}
    ~HeadlessTxRxView() override { stopTimer(); }

    void setFieldText(int id, const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        texts_[id] = text;
        cv_.notify_all();
    }
    void startTimer(std::uint32_t intervalMs) override
    {
        // A timer still running is joined first: assigning to a joinable std::thread ends the
        // program. The flag then goes up before the new thread starts, or its loop could end at
        // once.
        stopTimer();
        timerOn_ = true;
        timer_ = std::thread([this, intervalMs] {
            while (timerOn_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
                // Worked out before the lock is taken, so the readers are not held up meanwhile.
                // As the flag is looked at only before the sleep, one more tick can follow a stop,
                // but none once stopTimer has joined.
                const TxRxTick tick = txRxTimerTick(counts_, adapter_, processClockMs(), progressMaximum_);
                std::lock_guard lock(mutex_);
                for (const auto& [id, text] : tick.texts) texts_[id] = text;
                if (tick.progressChanged) progress_ = tick.progress;
                cv_.notify_all();
            }
        });
    }
    void stopTimer() override
    {
        timerOn_ = false;
        // A thread cannot join itself, hence the check of the id. The caller must not hold mutex_,
        // which the timer's thread may need to finish its tick.
        if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id()) timer_.join();
    }
    void showNoEchoBox() override
    {
        std::lock_guard lock(mutex_);
        ++noEchoBoxes_;
    }
    void workerEnded() override
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
    }

    std::string text(int id)
    {
        std::lock_guard lock(mutex_);
        return texts_.count(id) ? texts_[id] : std::string();
    }
    int noEchoBoxes()
    {
        std::lock_guard lock(mutex_);
        return noEchoBoxes_;
    }
    int progress()
    {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    // Waits (a generous while) until the condition holds on the shown texts.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
    {
        // Polls without holding mutex_, because the condition may call text() or progress(), which
        // lock it themselves.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    bool waitEnded()
    {
        std::unique_lock lock(mutex_);
        // ended_ is the predicate, so a worker that ended before the wait began is seen at once.
        return cv_.wait_for(lock, 20s, [&] { return ended_; });
    }

private:
    TxRxCounts& counts_;
    CAdapter& adapter_;
    const int progressMaximum_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<int, std::string> texts_;
    int noEchoBoxes_ = 0;
    int progress_ = -1;
    bool ended_ = false;
    std::atomic<bool> timerOn_{false};
    std::thread timer_;
};

struct Station {
    std::shared_ptr<drivers::SimHost> host;
    CAdapter adapter;
    TxRxCounts counts;
    // Declared after counts and adapter, which it holds by reference, so it is destroyed before
    // them.
    HeadlessTxRxView view{counts, adapter, kProgressRange100};
    std::thread worker;

    ~Station()
    {
        // Only joins; the mode's flag is lowered by stop().
        if (worker.joinable()) worker.join();
    }
};

// A temporary segment folder.
class SegmentFolder {
public:
    SegmentFolder()
    {
        char pattern[] = "/tmp/vseg-XXXXXX";
        // On failure path_ stays empty, and the destructor then removes nothing.
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~SegmentFolder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Each test's segment folder has a sniffer that hears every frame on it.
class TxRxFixture : public SimFixture {
protected:
    void SetUp() override
    {
        std::string error;
        sniffWire_ = drivers::SegmentWire::open(folder_.path(), {}, error);
        ASSERT_TRUE(sniffWire_) << error;
        sniffWire_->attach(sniffer_);
    }
    void TearDown() override
    {
        echoModeRunning() = false;
        pingPongRunning() = false;
        // sniffWire_ is null when SetUp failed to open it; TearDown runs even then.
        if (sniffWire_) sniffWire_->detach(sniffer_);
        sniffWire_.reset();
        SimFixture::TearDown();
    }

    // A station on its own machine whose chip joins the segment with its own socket.
    void join(Station& station, const std::string& settingsText)
    {
        drivers::SimSettings settings;
        std::string error;
        ASSERT_TRUE(drivers::applySimSettings(settingsText, settings, error)) << error;
        auto wire = drivers::SegmentWire::open(folder_.path(), drivers::segmentFaultsOf(settings), error);
        ASSERT_TRUE(wire) << error;
        station.host = drivers::SimHost::create(settings, wire);
        drivers::installSimHost(station.host);
        ASSERT_TRUE(station.adapter.OpenAdapter());
        ASSERT_GT(station.adapter.DetectAdapter(), 0);
        ASSERT_TRUE(station.adapter.AllocRings());
    }

    static void startEcho(Station& station)
    {
        // Echo and ping pong have separate flags, so one station of each can run in this process.
        // Flag and counts are set before the thread starts, so the worker does not find the last
        // run's state.
        echoModeRunning() = true;
        station.counts.clear();
        station.worker = std::thread([&station] { EchoWorker(station.adapter, station.counts, station.view); });
    }

    // Initialises the chip and waits for the link as the dialog does, then starts the worker.
    static bool startPingPong(Station& station)
    {
        pingPongRunning() = true;
        station.counts.clear();
        station.adapter.InitAdapter();
        if (!station.adapter.WaitForLink()) {
            // No worker was started, so stop() must not be called for this station: it would wait
            // 20 seconds for an end that does not come.
            pingPongRunning() = false;
            return false;
        }
        station.worker = std::thread([&station] { PingPongWorker(station.adapter, station.counts, station.view); });
        return true;
    }

    static void stop(Station& station, std::atomic<bool>& flag)
    {
        // The flag has to be that of the station's own mode, or the worker is not told to end and
        // the wait runs out.
        flag = false;
        EXPECT_TRUE(station.view.waitEnded());
        if (station.worker.joinable()) station.worker.join();
    }

    // Declared first, so the folder is removed after the wire member is destroyed.
    SegmentFolder folder_;
    Sniffer sniffer_;
    std::shared_ptr<drivers::SegmentWire> sniffWire_;
};

}  // namespace diag::test
