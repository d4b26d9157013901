// Indications reach the callbacks on the library's own thread: a callback may call the SP
// again, which needs the link's reply reader to be free. A scripted SP stands in here.
#include "sp_fixture.h"

#include "dmi/wire.h"

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace dmitest;
using dmi::wire::FrameKind;

namespace {

// Carries the callback's observations from the delivery thread to the test thread. The fields are
// written under the mutex, and done is set last as the condition the test waits for.
struct Seen {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    DmiId component = 0;
    std::string name;
    // Starts at a value other than 0, so a status that was not stored cannot pass for success.
    DmiErrorStatus nestedStatus = 99;
    std::string nestedLanguage;
};

// The callback is a plain function, so it finds the test's data through this pointer. It is atomic
// because two threads use it.
std::atomic<Seen*> seen{nullptr};
// Stored after DmiRegister returns and before DmiGetVersion, whose reply triggers the indication,
// so the callback finds a valid session.
std::atomic<DmiHandle> sessionForCallback{0};

// Makes the nested call before taking the lock, so the mutex is not held during a round trip to
// the SP. Texts are copied into strings because the language is released here.
DmiErrorStatus onComponentAdded(DmiUnsigned, DmiNodeAddress*, DmiComponentInfo* info) {
    DmiString* language = nullptr;
    const DmiErrorStatus s = DmiGetConfig(sessionForCallback, &language);  // back to the SP
    Seen* const out = seen.load();
    std::lock_guard lock(out->mutex);
    out->component = info != nullptr ? info->id : 0;
    out->name = info != nullptr ? textOf(info->name) : "";
    out->nestedStatus = s;
    out->nestedLanguage = textOf(language);
    ReleaseDmiString(language, 0);
    out->done = true;
    out->cv.notify_all();
    return 0;
}

// Answers Hello, Register, GetVersion and GetConfig; after GetVersion it sends one indication,
// after GetConfig it hangs up.
void scriptedSp(int listener) {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> payload;
    if (!rawReadFrame(fd, kind, payload)) return;
    dmi::wire::Writer hello(FrameKind::HelloReply, 0);
    hello.u32(0);
    hello.u32(dmi::wire::kProtocolVersion);
    rawSend(fd, hello.finish());
    for (;;) {
        // The header is 12 bytes, and a stream socket may deliver it in pieces.
        std::vector<std::uint8_t> frame(12);
        std::size_t got = 0;
        while (got < 12) {
            const ssize_t k = ::recv(fd, frame.data() + got, 12 - got, 0);
            if (k <= 0) {
                ::close(fd);
                return;
            }
            got += static_cast<std::size_t>(k);
        }
        dmi::wire::FrameHeader h;
        dmi::wire::decodeHeader(frame.data(), h);
        // The length field counts 8 of the 12 header bytes: a length of 16 means a body of 8
        // bytes.
        std::vector<std::uint8_t> body(h.length - 8);
        got = 0;
        while (got < body.size()) got += static_cast<std::size_t>(::recv(fd, body.data() + got, body.size() - got, 0));
        dmi::wire::Reader r(body.data(), body.size());
        const std::uint32_t command = r.u32();
        dmi::wire::Writer reply(FrameKind::Reply, h.requestId);
        // Repeating the request id lets the client match the reply to its call; the first word is
        // the status, 0.
        reply.u32(0);
        if (command == 0x1001) {
            reply.u32(0x77);
            rawSend(fd, reply.finish());
        } else if (command == 0x1003) {  // the trigger: answer, then indicate
            reply.u8(0);
            reply.u8(0);
            reply.u8(0);
            // The reply goes out before the indication, so DmiGetVersion can finish while the
            // callback's DmiGetConfig arrives as the next request in this loop.
            rawSend(fd, reply.finish());
            dmi::wire::Writer ind(FrameKind::Indication, 0);
            ind.u32(2);  // component added
            ind.u32(0);
            ind.text("sp");
            ind.text("local");
            ind.text("ncalrpc");
            DmiComponentInfo info{42, nullptr, nullptr, nullptr, 0};
            info.name = NewDmiStringFromText("Added Board", 0, nullptr);
            ind.componentInfoPtr(&info);
            ReleaseDmiString(info.name, 0);
            rawSend(fd, ind.finish());
        } else {
            // Any other command ends up here; in this test that is the callback's DmiGetConfig.
            reply.text("en|US|iso8859-1");
            rawSend(fd, reply.finish());
            ::close(fd);  // the script ends
            return;
        }
    }
}

TEST(Delivery, ACallbackMayCallTheSpAgain) {
    TempDir dir;
    const std::string path = dir.path() + "/scripted.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::thread sp(scriptedSp, listener);

    Seen s;
    seen = &s;
    DmiIndicationCallbacks table{};
    table.componentAdded = onComponentAdded;
    ASSERT_EQ(SetIndicationCallbacks(&table, 0), 0u);
    ASSERT_EQ(StartIndicationDelivery(), 0u);
    ::setenv("DMISPD_SOCKET", path.c_str(), 1);
    DmiHandle h = 0;
    ASSERT_EQ(DmiRegister(&h), 0u);
    sessionForCallback = h;
    EXPECT_EQ(DmiGetVersion(h, nullptr, nullptr, nullptr), 0u);
    {
        std::unique_lock lock(s.mutex);
        s.cv.wait(lock, [&] { return s.done; });
    }
    // Once the script thread has ended, its socket is closed, which the 0x500 from DmiUnregister
    // below depends on.
    sp.join();
    ::close(listener);
    EXPECT_EQ(s.component, 42u);
    EXPECT_EQ(s.name, "Added Board");
    EXPECT_EQ(s.nestedStatus, 0u);
    EXPECT_EQ(s.nestedLanguage, "en|US|iso8859-1");
    // Delivery stops before seen is cleared and s goes out of scope, so no callback can reach
    // either too late.
    StopIndicationDelivery();
    SetIndicationCallbacks(nullptr, 0);
    EXPECT_EQ(DmiUnregister(h), 0x500u);  // the scripted SP is gone
    seen = nullptr;
}

}  // namespace
