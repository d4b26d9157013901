// The notification channels: delivery of each channel's payload, refused posts, subscribe and
// unsubscribe, posts from several threads meanwhile, and an account's event lines posted at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/dte_channels.h"
#include "connections/notify_channel.h"

namespace {

// One delivery copied out of its payload, so a test can inspect it after the sink has returned.
// update means something only when hasUpdate is true, and sent tells a send() from a post().
struct Delivery {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::int64_t lParam = 0;
    bool hasUpdate = false;
    DteBrowserUpdate update;
    std::string line;
    bool sent = false;
};

// A headless sink that records what it is given; it can be told to refuse posts.
class RecordingSink : public DteChannelSink {
public:
    bool post(std::uint32_t message, DteChannelPayload payload) override
    {
        // Engine threads call post() while the test thread reads the list, so both go through
        // lock_.
        std::lock_guard guard(lock_);
        // A refusal returns before anything is recorded, so a refused post leaves the list empty.
        if (refuse) {
            return false;
        }
        Delivery d;
        d.message = message;
        d.wParam = payload.wParam;
        d.lParam = payload.lParam;
        d.hasUpdate = payload.browserUpdate != nullptr;
        // The update is copied by value; keeping the pointer would tie the record to the payload's
        // lifetime.
        if (d.hasUpdate) {
            d.update = *payload.browserUpdate;
        }
        d.line = payload.line;
        deliveries.push_back(d);
        return true;
    }
    // Pays no heed to refuse, and has no result through which it could report a refusal. wParam
    // and lParam stay 0 in the record.
    void send(std::uint32_t message, const std::string& line) override
    {
        std::lock_guard guard(lock_);
        Delivery d;
        d.message = message;
        d.line = line;
        d.sent = true;
        deliveries.push_back(d);
    }
    // Hands out a copy made under the lock, so the caller can walk it while further posts arrive.
    std::vector<Delivery> taken()
    {
        std::lock_guard guard(lock_);
        return deliveries;
    }

    // Tests write this without taking the lock, so set it while no other thread can be posting.
    bool refuse = false;
    std::vector<Delivery> deliveries;

private:
    std::mutex lock_;
};

class Channels : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Subscriptions outlive a test, while the sink member goes with the fixture. TearDown runs
        // before the members are destroyed, and also after a failed ASSERT, so no channel keeps a
        // pointer to the sink. Sinks local to a test body are gone by then and must be detached in
        // the body.
        for (std::uint32_t c = 0; c < kDteChannelCount; ++c) {
            DteUnsubscribeChannel(c);
        }
    }
    RecordingSink sink;
};

TEST_F(Channels, EmptyChannelsPostNothing)
{
    // Channel 7 is turned down with 0, so the posts that follow still find nothing subscribed.
    EXPECT_EQ(DteSubscribeChannel(7, &sink, 1024), 0u);
    EXPECT_EQ(DtePostInfoText(0x60000D04), 0u);
    EXPECT_EQ(DtePostComponentAdded(nullptr, 1, 5), 0u);
    EXPECT_EQ(DtePostEventLine("event"), 0u);
    EXPECT_EQ(DteSendMonitorLine("line"), 0u);
    EXPECT_EQ(DtePostTelCompleted(), 0u);
    // A sink without a message counts as empty too.
    ASSERT_EQ(DteSubscribeChannel(kDteChannelEvents, &sink, 0), 1u);
    // The subscription itself was accepted with 1, yet message 0 keeps the line from being
    // delivered.
    EXPECT_EQ(DtePostEventLine("event"), 0u);
    EXPECT_TRUE(sink.taken().empty());
}

TEST_F(Channels, EachChannelDeliversItsPayload)
{
    // Each channel gets a message number of its own, so the record shows which one delivered:
    // 0xC003 can come only from channel 3.
    for (std::uint32_t c = 1; c <= 5; ++c) {
        ASSERT_EQ(DteSubscribeChannel(c, &sink, 0xC000 + c), 1u);
    }
    EXPECT_EQ(DtePostInfoText(0x60000D05), 1u);
    EXPECT_EQ(DtePostAnalysedCount(7), 1u);
    EXPECT_EQ(DtePostExecutedCount(9), 1u);
    EXPECT_EQ(DtePostGroupDeleted(nullptr, 0, 4, 6), 1u);
    EXPECT_EQ(DtePostComponentRemoved(nullptr, 1, 3), 1u);
    std::string event = "component added";
    EXPECT_EQ(DtePostEventLine(event.c_str()), 1u);
    std::string line = "Command Name:  DmiGetVersion";
    EXPECT_EQ(DteSendMonitorLine(line.c_str()), 1u);
    // Both buffers are overwritten after the calls, so the checks below pass only if the record
    // does not depend on the caller's storage.
    event.assign("changed after the post");
    line.assign("changed after the send");
    EXPECT_EQ(DtePostTelCompleted(), 1u);

    const auto d = sink.taken();
    // Three from channel 1, two from channel 2 and one each from 3, 4 and 5 make 8. They come from
    // a single thread, so the index in d is the order of the calls.
    ASSERT_EQ(d.size(), 8u);
    EXPECT_EQ(d[0].message, 0xC001u);
    EXPECT_EQ(d[0].wParam, kDteProgressInfoText);
    // The code passes through a signed 32-bit value on its way to the 64-bit lParam. 0x60000D05
    // has its top bit clear, so it stays positive.
    EXPECT_EQ(d[0].lParam, static_cast<std::int32_t>(0x60000D05));
    EXPECT_EQ(d[1].wParam, kDteProgressLogged);
    EXPECT_EQ(d[1].lParam, 7);
    EXPECT_EQ(d[2].wParam, kDteProgressExecuted);
    EXPECT_EQ(d[2].lParam, 9);
    ASSERT_TRUE(d[3].hasUpdate);
    EXPECT_EQ(d[3].message, 0xC002u);
    EXPECT_EQ(d[3].update.kind, kDteBrowserGroupDeleted);
    EXPECT_EQ(d[3].update.database, 0);
    EXPECT_EQ(d[3].update.componentId, 4u);
    EXPECT_EQ(d[3].update.groupId, 6u);
    // The post was made with a null connection, which is reported as id 0.
    EXPECT_EQ(d[3].update.connectionId, 0u);
    ASSERT_TRUE(d[4].hasUpdate);
    EXPECT_EQ(d[4].update.kind, kDteBrowserComponentRemoved);
    EXPECT_EQ(d[4].update.groupId, 0u) << "a removed component carries group 0";
    EXPECT_EQ(d[5].message, 0xC003u);
    EXPECT_EQ(d[5].line, "component added");
    EXPECT_TRUE(d[6].sent);
    EXPECT_EQ(d[6].message, 0xC004u);
    EXPECT_EQ(d[6].line, "Command Name:  DmiGetVersion");
    EXPECT_EQ(d[7].message, 0xC005u);
}

TEST_F(Channels, RefusedPostReportsFailureAndFreesThePayload)
{
    ASSERT_EQ(DteSubscribeChannel(kDteChannelBrowser, &sink, 77), 1u);
    ASSERT_EQ(DteSubscribeChannel(kDteChannelEvents, &sink, 78), 1u);
    // The subscriptions stay in place and only the sink says no. The two posts then differ: the
    // browser update returns 0, while the event line still returns 1.
    sink.refuse = true;
    // Under the leak checker a browser update that nobody took would show here.
    EXPECT_EQ(DtePostComponentAdded(nullptr, 1, 12), 0u);
    EXPECT_EQ(DtePostEventLine("lost"), 1u) << "an event line reports the subscription, not the post";
    EXPECT_TRUE(sink.taken().empty());
}

TEST_F(Channels, UnsubscribeStopsDeliveryAndSubscribeReplaces)
{
    // This sink lives in the test body, so the channel has to let go of it before the body ends;
    // the unsubscribe below does that.
    RecordingSink other;
    ASSERT_EQ(DteSubscribeChannel(kDteChannelTelCompleted, &sink, 5), 1u);
    ASSERT_EQ(DteSubscribeChannel(kDteChannelTelCompleted, &other, 6), 1u);
    EXPECT_EQ(DtePostTelCompleted(), 1u);
    DteUnsubscribeChannel(kDteChannelTelCompleted);
    DteUnsubscribeChannel(99);  // ignored
    EXPECT_EQ(DtePostTelCompleted(), 0u);
    EXPECT_TRUE(sink.taken().empty());
    // The second subscribe took the channel over instead of adding a listener, so the one post
    // went to other, with message 6, and sink saw nothing.
    ASSERT_EQ(other.taken().size(), 1u);
    EXPECT_EQ(other.taken()[0].message, 6u);
}

TEST_F(Channels, EventLinesOfOneAccountArriveWholeInOrderEachAPostOfItsOwn)
{
    EXPECT_EQ(DtePostEventLines({"first", "second"}), 0u) << "nobody subscribed";
    ASSERT_EQ(DteSubscribeChannel(kDteChannelEvents, &sink, 0x401), 1u);
    // An empty account still reports the subscriber with 1 but posts nothing, which is why the
    // count below is 3 + 1 = 4.
    EXPECT_EQ(DtePostEventLines({}), 1u);
    EXPECT_EQ(DtePostEventLines({std::string(70, '*'), "Generic Event Indication Received...", " "}), 1u);
    EXPECT_EQ(DtePostEventLine("after"), 1u);
    const auto d = sink.taken();
    ASSERT_EQ(d.size(), 4u);
    for (const Delivery& each : d) {
        EXPECT_EQ(each.message, 0x401u);
        EXPECT_FALSE(each.sent);
    }
    EXPECT_EQ(d[0].line, std::string(70, '*'));
    EXPECT_EQ(d[1].line, "Generic Event Indication Received...");
    // A line holding a single blank is delivered like any other, neither dropped nor trimmed.
    EXPECT_EQ(d[2].line, " ");
    EXPECT_EQ(d[3].line, "after");
}

// A sink whose second line waits until it is let go.
class StallingSink : public RecordingSink {
public:
    bool post(std::uint32_t message, DteChannelPayload payload) override
    {
        // With the lines a, b and c, a passes, b stops here before it is recorded, and c cannot
        // follow until b returns. Calls after the second never wait.
        if (++posts_ == 2) {
            std::unique_lock guard(stall_);
            stalled_ = true;
            changed_.notify_all();
            // The predicate covers a letGo() that came first: holding_ is then already false and
            // the wait returns at once. The guard ends with this block, so stall_ is not held
            // while the base class takes lock_.
            changed_.wait(guard, [this] { return !holding_; });
        }
        return RecordingSink::post(message, std::move(payload));
    }
    bool waitStalled()
    {
        std::unique_lock guard(stall_);
        // The limit turns a post that never arrives into a false result instead of a hanging test.
        return changed_.wait_for(guard, std::chrono::seconds(30), [this] { return stalled_; });
    }
    void letGo()
    {
        std::lock_guard guard(stall_);
        // Nothing sets holding_ back to true, so a sink stalls at most once.
        holding_ = false;
        changed_.notify_all();
    }

private:
    std::atomic<int> posts_{0};
    std::mutex stall_;
    std::condition_variable changed_;
    bool stalled_ = false;
    bool holding_ = true;
};

// A subscription change that comes while an account is being posted waits for the post, as it
// waits for one line's: the account reaches the sink it began with whole, and the next goes to
// the new subscriber.
TEST_F(Channels, ASubscriptionChangeDuringABatchWaitsForIt)
{
    StallingSink stalling;
    ASSERT_EQ(DteSubscribeChannel(kDteChannelEvents, &stalling, 5), 1u);
    // A future from std::async waits for its task when destroyed. This one is declared after
    // stalling, so the task has ended before the sink goes.
    auto poster = std::async(std::launch::async, [] { return DtePostEventLines({"a", "b", "c"}); });
    ASSERT_TRUE(stalling.waitStalled());
    auto change = std::async(std::launch::async, [this] { return DteSubscribeChannel(kDteChannelEvents, &sink, 6); });
    // A change that got through early would be ready here and fail the check. A slow start of its
    // thread also reads as a timeout, so a loaded machine cannot break it.
    EXPECT_EQ(change.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the change waits for the batch in progress";
    // This has to come before the two get() calls: the poster waits for the sink and the change
    // waits for the poster.
    stalling.letGo();
    EXPECT_EQ(poster.get(), 1u);
    EXPECT_EQ(change.get(), 1u);
    EXPECT_EQ(DtePostEventLines({"d"}), 1u);
    DteUnsubscribeChannel(kDteChannelEvents);
    EXPECT_EQ(DtePostEventLines({"e"}), 0u);

    std::vector<std::string> first;
    for (const Delivery& d : stalling.taken()) {
        first.push_back(d.line);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(sink.taken().size(), 1u);
    EXPECT_EQ(sink.taken()[0].line, "d");
    EXPECT_EQ(sink.taken()[0].message, 6u);
}

// kPosters engine threads that start posting together, each given its number; joined at the
// latest when the test ends.
constexpr int kPosters = 4;

// The threads hold a pointer to this object, so it must stay where it is until they are joined.
class Posters {
public:
    explicit Posters(std::function<void(int)> post)
    {
        for (int t = 0; t < kPosters; ++t) {
            threads_.emplace_back([this, t, post] {
                // Early threads spin here until the constructor has created the last one, so that
                // the posting overlaps.
                while (!go_.load()) {
                    std::this_thread::yield();
                }
                post(t);
            });
        }
        go_.store(true);
    }
    // Destroying a joinable std::thread ends the process, so this also covers a test that an
    // ASSERT leaves early.
    ~Posters() { join(); }
    void join()
    {
        for (std::thread& t : threads_) {
            // The joinable test lets join() run twice, once from the test and once from the
            // destructor.
            if (t.joinable()) t.join();
        }
    }

private:
    std::atomic<bool> go_{false};
    std::vector<std::thread> threads_;
};

// Engine threads post while the window thread subscribes, unsubscribes and destroys its sinks:
// no post reaches a destroyed sink, and each sink sees the lines of one thread in order.
TEST_F(Channels, PostsFromSeveralThreadsAgainstSubscribeAndUnsubscribe)
{
    constexpr int kLines = 2000;
    Posters posters([](int t) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line = std::to_string(t) + ":" + std::to_string(i);
            DteSendMonitorLine(line.c_str());
            DtePostEventLine(line.c_str());
            DtePostExecutedCount(static_cast<std::uint32_t>(i));
            DtePostGroupAdded(nullptr, 1, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(i));
        }
    });
    std::size_t seen = 0;
    for (int round = 0; round < 200; ++round) {
        auto recorder = std::make_unique<RecordingSink>();
        for (std::uint32_t c = 1; c <= 4; ++c) {
            DteSubscribeChannel(c, recorder.get(), 1024 + c);
        }
        // Gives the posters a chance to run, but a round may still record nothing. The total is
        // therefore only reported at the end, not checked.
        std::this_thread::yield();
        // Once these calls return, no post may still be inside the recorder, because it is
        // destroyed at the end of the round.
        for (std::uint32_t c = 1; c <= 4; ++c) {
            DteUnsubscribeChannel(c);
        }
        std::vector<int> last(kPosters, -1);
        for (const Delivery& d : recorder->taken()) {
            // The same text also arrives as an event line, so counting both would show index 5
            // twice and fail the strict comparison. The progress and browser deliveries have no
            // line to parse.
            if (!d.sent) {
                continue;
            }
            const auto colon = d.line.find(':');
            const int thread = std::stoi(d.line.substr(0, colon));
            const int index = std::stoi(d.line.substr(colon + 1));
            // Lines posted while nobody was subscribed are lost, so gaps are fine: 5 may be
            // followed by 9, but not by 5 or 4. Starting from -1 lets index 0 pass.
            EXPECT_GT(index, last[thread]) << "lines of one thread keep their order";
            last[thread] = index;
        }
        seen += recorder->taken().size();
        recorder.reset();  // the sink goes as soon as it is unsubscribed
    }
    posters.join();
    SUCCEED() << seen << " deliveries";
}

// Engine threads post accounts of three lines while the window thread swaps sinks, unsubscribes
// and destroys them: each sink has whole accounts only, those of one thread in order.
TEST_F(Channels, AccountsFromSeveralThreadsStayWholeAgainstSubscriptionChanges)
{
    constexpr int kAccounts = 2000;
    Posters posters([](int t) {
        for (int i = 0; i < kAccounts; ++i) {
            const std::string account = std::to_string(t) + ":" + std::to_string(i) + ":";
            DtePostEventLines({account + "0", account + "1", account + "2"});
        }
    });
    std::size_t seen = 0;
    for (int round = 0; round < 200; ++round) {
        auto one = std::make_unique<RecordingSink>();
        auto other = std::make_unique<RecordingSink>();
        DteSubscribeChannel(kDteChannelEvents, one.get(), 1);
        std::this_thread::yield();
        // Replaces one directly, without an unsubscribe between, so the change can fall in the
        // middle of an account. That account must still end up whole in one.
        DteSubscribeChannel(kDteChannelEvents, other.get(), 2);
        std::this_thread::yield();
        DteUnsubscribeChannel(kDteChannelEvents);
        for (RecordingSink* recorder : {one.get(), other.get()}) {
            // Both sinks are detached by now, so nothing more can arrive and the copy is final.
            const std::vector<Delivery> d = recorder->taken();
            ASSERT_EQ(d.size() % 3, 0u) << "whole accounts only";
            std::vector<int> last(kPosters, -1);
            // One thread's lines are not interleaved with its own: each account is three
            // consecutive lines of that thread among its lines.
            std::vector<std::vector<std::string>> byThread(kPosters);
            for (const Delivery& each : d) {
                byThread[static_cast<std::size_t>(std::stoi(each.line.substr(0, each.line.find(':'))))].push_back(each.line);
            }
            for (int t = 0; t < kPosters; ++t) {
                const auto& lines = byThread[static_cast<std::size_t>(t)];
                ASSERT_EQ(lines.size() % 3, 0u);
                for (std::size_t k = 0; k < lines.size(); k += 3) {
                    // Cutting the last digit leaves the account's prefix: "2:17:0" becomes
                    // "2:17:", which the next two lines must share.
                    const std::string account = lines[k].substr(0, lines[k].size() - 1);
                    EXPECT_EQ(lines[k], account + "0");
                    EXPECT_EQ(lines[k + 1], account + "1");
                    EXPECT_EQ(lines[k + 2], account + "2");
                    // stoi stops at the second colon, so "17:" gives 17.
                    const int index = std::stoi(account.substr(account.find(':') + 1));
                    EXPECT_GT(index, last[static_cast<std::size_t>(t)]) << "one thread's accounts keep their order";
                    last[static_cast<std::size_t>(t)] = index;
                }
            }
            seen += d.size();
        }
        one.reset();  // the sinks go as soon as they are unsubscribed
        other.reset();
    }
    posters.join();
    SUCCEED() << seen << " lines";
}

}  // namespace
