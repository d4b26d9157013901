// A Service Provider started in-process on a private socket and data folder, with a test
// component (id 2) put straight into its database.
#pragma once

#include "dmi/dmilink.h"
#include "dmi/wire.h"
#include "dmispd/server.h"

#include <gtest/gtest.h>

#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace dmitest {

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Group ids of the test component.
inline constexpr DmiId kTestComp = 2;
inline constexpr DmiId kSettings = 2;  // keyless: attributes 1..8 of every kind
inline constexpr DmiId kTable = 3;     // keyed by attribute 1 (Integer), rows 1, 2, 3
inline constexpr DmiId kPairs = 4;     // keyed by 1 (Integer) and 2 (DisplayString)

dmispd::Component testComponent();

class SpTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts (or restarts) the SP on the same folder and socket.
    void startSp();
    void stopSp();
    DmiHandle openSession();
    ConnectionInfo* remoteInfo();  // 127.0.0.1:<port>, "dce", "ncacn_ip_tcp"
    // The SP's test fault switch, set over a connection of its own.
    void setFault(std::uint32_t command, DmiErrorStatus status, std::uint32_t count,
                  std::uint32_t delayMs);

    std::uint32_t sweepMs_ = 1000;  // how often the SP checks subscriptions for expiry
    std::function<void(dmispd::ServerOptions&)> tune_;  // changes the SP's options before it starts
    std::unique_ptr<TempDir> dir_;
    std::string socket_;
    std::unique_ptr<dmispd::Server> sp_;
    DmiHandle h_ = 0;
};

// A raw connection to the socket that has sent its Hello (or not); -1 when none.
int rawConnect(const std::string& socketPath, bool greet);
// Sends bytes; reads one frame back (false when the SP closed the connection instead).
bool rawSend(int fd, const std::vector<std::uint8_t>& bytes);
bool rawReadFrame(int fd, std::uint32_t& kind, std::vector<std::uint8_t>& payload);
// Reads frames until the reply: a local client may be handed indications at any time.
bool rawReadReply(int fd, std::vector<std::uint8_t>& payload);

// One whole frame from the connection, header included; false when it ends first.
bool readFrame(int fd, std::vector<std::uint8_t>& frame);
dmi::wire::FrameKind kindOf(const std::vector<std::uint8_t>& frame);

// A Service Provider played by the test on a socket of its own: it answers the greeting, then
// each request with the next answer given (none when none is given), records every frame that
// came, and sends frames unasked.
class ScriptedSp {
public:
    explicit ScriptedSp(const std::string& path);
    ~ScriptedSp();
    // The reply to the next request (its request id is filled in).
    void answerWith(const std::vector<std::uint8_t>& reply);
    void push(const std::vector<std::uint8_t>& frame);
    std::vector<std::vector<std::uint8_t>> received();
    // Waits (10 s at the most) until `n` frames have come.
    void waitFor(std::size_t n);
    // Closes the client's connection.
    void hangUp();

private:
    void serve();
    int listener_ = -1;
    int fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::vector<std::uint8_t>> replies_;
    std::vector<std::vector<std::uint8_t>> received_;
};

// Values.
DmiDataUnion intValue(std::int32_t v);
DmiDataUnion textValue(const char* t);  // a DisplayString that counts its NUL
// A key list of one Integer key with attribute id 1.
DmiAttributeValues* intKey(std::int32_t v);
std::string textOf(const DmiString* s);
// The name (attribute 2) of the test table's row with the given key, or "" with the status.
std::string rowName(DmiHandle h, std::int32_t key, DmiErrorStatus& status);

}  // namespace dmitest
