// The indication tests' sink of Event Monitor lines and browser updates, the SP's control
// requests that inject events and notices, and the subscription rows read from component 1.
#include "indication_fixture_engine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

#include "browse/scan_control.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "dmi/socket.h"
#include "engine/dte_browse.h"
#include "engine/dte_connection.h"
#include "platform/thread.h"
#include "dmi/wire.h"
#include "dmispd/model.h"
#include "sp_fixture_engine.h"

namespace enginetest {

namespace {

constexpr auto kPatience = std::chrono::seconds(30);
const std::string kStarLine(70, '*');

// Any message number will do: the sink keeps what the channel brings.
constexpr std::uint32_t kMessage = 0x401;

bool readFrame(int fd, dmi::wire::FrameHeader& header, std::vector<std::uint8_t>& body)
{
    std::uint8_t head[dmi::wire::kHeaderBytes];
    if (!dmi::net::recvAll(fd, head, sizeof head) || !dmi::wire::decodeHeader(head, header)) {
        return false;
    }
    body.resize(header.length - 8);
    return dmi::net::recvAll(fd, body.data(), body.size());
}

// The frames of a socket, read in large pieces (a control client that keeps many requests in
// flight takes an indication for each besides their answers).
class FrameReader {
public:
    explicit FrameReader(int fd) : fd_(fd), buffer_(64 * 1024) {}

    // The next frame's header and body (valid until the next call); false when the socket ended
    // or sent a header that does not decode.
    bool next(dmi::wire::FrameHeader& header, const std::uint8_t*& body, std::size_t& size)
    {
        for (;;) {
            const std::size_t have = end_ - at_;
            std::size_t whole = dmi::wire::kHeaderBytes;
            if (have >= dmi::wire::kHeaderBytes) {
                if (!dmi::wire::decodeHeader(buffer_.data() + at_, header)) {
                    return false;
                }
                whole = 4 + static_cast<std::size_t>(header.length);
                if (have >= whole) {
                    body = buffer_.data() + at_ + dmi::wire::kHeaderBytes;
                    size = whole - dmi::wire::kHeaderBytes;
                    at_ += whole;
                    return true;
                }
            }
            if (!readMore(whole)) {
                return false;
            }
        }
    }

private:
    // Moves what is left to the front, makes room for a frame of `whole` bytes, and reads.
    bool readMore(std::size_t whole)
    {
        std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
        end_ -= at_;
        at_ = 0;
        if (buffer_.size() < whole) {
            buffer_.resize(whole);
        }
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, 0);
            if (n > 0) {
                end_ += static_cast<std::size_t>(n);
                return true;
            }
            if (n == 0 || errno != EINTR) {
                return false;
            }
        }
    }

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

std::string textOf(const std::optional<dmispd::Value>& v)
{
    if (!v || !v->bytes) {
        return {};
    }
    std::string t = *v->bytes;
    if (!t.empty() && t.back() == '\0') {
        t.pop_back();
    }
    return t;
}

std::string dateOf(const std::optional<dmispd::Value>& v)
{
    return v && v->date ? std::string(v->date->data(), 25) : std::string();
}

std::uint32_t numberOf(const std::optional<dmispd::Value>& v)
{
    return v ? static_cast<std::uint32_t>(v->number) : 0;
}

}  // namespace

platform::TimingProfile quickIndicationTiming(std::uint32_t closeWaitMs)
{
    platform::TimingProfile t;
    t.pollMs = 1;
    t.scanStartPauseMs = 1;
    t.disconnectSettleMs = 1;
    t.installPollMs = 1;
    t.poolStopPollMs = 1;
    t.indicationBaseMs = 1;
    t.indicationStepMs = 1;
    t.indicationCloseWaitMs = closeWaitMs;
    return t;
}

bool eventually(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        platform::pause(1);
    }
    return true;
}

bool scanSettled(const DteConnection* connection)
{
    return eventually([connection] {
        return connection->scanState.load() == dte_scan_state::kDone && connection->scanBusy.load() == 0;
    });
}

DmiFileDataList* mifFiles(const std::string& text)
{
    DmiFileDataList* files = DteAllocFileDataList(1);
    if (files == nullptr) {
        return nullptr;
    }
    files->list[0].fileType = DMI_MIF_FILE_DATA;
    if (DteSetDmiStringText(&files->list[0].fileData, text.c_str()) != 0) {
        files->list[0].fileData->size -= 1;
    }
    return files;
}

EventMonitorSink::EventMonitorSink()
{
    DteSubscribeChannel(kDteChannelEvents, this, kMessage);
    DteSubscribeChannel(kDteChannelBrowser, this, kMessage);
}

EventMonitorSink::~EventMonitorSink()
{
    release();
    DteUnsubscribeChannel(kDteChannelEvents);
    DteUnsubscribeChannel(kDteChannelBrowser);
}

bool EventMonitorSink::post(std::uint32_t, DteChannelPayload payload)
{
    std::unique_lock lock(mutex_);
    if (payload.browserUpdate) {
        if (holding_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
        }
        updates_.push_back(*payload.browserUpdate);
    } else {
        lines_.push_back(std::move(payload.line));
    }
    changed_.notify_all();
    return true;
}

Lines EventMonitorSink::lines()
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<DteBrowserUpdate> EventMonitorSink::updates()
{
    std::lock_guard lock(mutex_);
    return updates_;
}

std::vector<Lines> EventMonitorSink::accounts()
{
    std::vector<Lines> out;
    for (std::string& line : lines()) {
        if (line == kStarLine || out.empty()) {
            out.emplace_back();
        }
        out.back().push_back(std::move(line));
    }
    return out;
}

void EventMonitorSink::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
    updates_.clear();
}

bool EventMonitorSink::waitUntil(const std::function<bool()>& done)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, done);
}

bool EventMonitorSink::waitForAccounts(std::size_t count)
{
    return waitUntil([&] {
        std::size_t banners = 0;
        for (const std::string& line : lines_) {
            banners += line == kStarLine ? 1 : 0;
        }
        return banners >= count;
    });
}

bool EventMonitorSink::waitForUpdates(std::size_t count)
{
    return waitUntil([&] { return updates_.size() >= count; });
}

void EventMonitorSink::holdUpdates()
{
    std::lock_guard lock(mutex_);
    holding_ = true;
    held_ = false;
}

bool EventMonitorSink::waitUntilHeld()
{
    return waitUntil([&] { return held_; });
}

void EventMonitorSink::release()
{
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
}

SpControl::SpControl(const std::string& socketPath)
{
    dmi::net::Fd fd;
    if (dmi::net::connectUnix(socketPath, fd) != dmi::net::ConnectResult::Ok) {
        return;
    }
    dmi::wire::Writer hello(dmi::wire::FrameKind::Hello, 0);
    hello.u32(dmi::wire::kProtocolVersion);
    hello.text("engine-test-control");
    const auto& frame = hello.finish();
    dmi::wire::FrameHeader header;
    std::vector<std::uint8_t> body;
    if (!dmi::net::sendAll(fd.get(), frame.data(), frame.size()) || !readFrame(fd.get(), header, body) ||
        body.size() < 4 || body[0] != 0) {
        return;
    }
    fd_ = fd.release();
}

SpControl::~SpControl()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DmiErrorStatus SpControl::request(std::uint32_t command, const std::function<void(void*)>& args)
{
    constexpr DmiErrorStatus kNoAnswer = 0xFFFFFFFFu;
    if (fd_ < 0) {
        return kNoAnswer;
    }
    dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
    w.u32(command);
    w.u32(0);
    args(&w);
    const auto& frame = w.finish();
    if (!dmi::net::sendAll(fd_, frame.data(), frame.size())) {
        return kNoAnswer;
    }
    // The control client is a local client too: the indications it gets come before the reply.
    dmi::wire::FrameHeader header;
    std::vector<std::uint8_t> body;
    while (readFrame(fd_, header, body)) {
        if (header.kind == dmi::wire::FrameKind::Reply) {
            dmi::wire::Reader r(body.data(), body.size());
            const std::uint32_t status = r.u32();
            return r.failed() ? kNoAnswer : status;
        }
    }
    return kNoAnswer;
}

DmiErrorStatus SpControl::injectEvent(DmiId component, std::uint32_t severity, const DmiString* language,
                                      const DmiMultiRowData* rows)
{
    return request(static_cast<std::uint32_t>(dmi::wire::Command::InjectEvent), [&](void* out) {
        auto& w = *static_cast<dmi::wire::Writer*>(out);
        w.u32(component);
        w.u32(severity);
        w.string(language);
        w.multiRowData(rows);
    });
}

bool SpControl::injectEvents(std::size_t count, std::size_t window,
                             const std::function<const DmiMultiRowData*(std::size_t)>& rowsOf)
{
    if (fd_ < 0 || window == 0) {
        return false;
    }
    std::size_t sent = 0;
    std::size_t answered = 0;
    FrameReader frames(fd_);
    dmi::wire::FrameHeader header;
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
    while (answered < count) {
        for (; sent < count && sent - answered < window; ++sent) {
            dmi::wire::Writer w(dmi::wire::FrameKind::Request, static_cast<std::uint32_t>(sent + 1));
            w.u32(static_cast<std::uint32_t>(dmi::wire::Command::InjectEvent));
            w.u32(0);
            w.u32(1);
            w.u32(0x02);
            w.string(nullptr);
            w.multiRowData(rowsOf(sent));
            const auto& frame = w.finish();
            if (!dmi::net::sendAll(fd_, frame.data(), frame.size())) {
                return false;
            }
        }
        // Indications come in between the answers; only the answers count.
        if (!frames.next(header, body, size)) {
            return false;
        }
        if (header.kind == dmi::wire::FrameKind::Reply) {
            dmi::wire::Reader r(body, size);
            if (r.u32() != 0 || r.failed()) {
                return false;
            }
            ++answered;
        }
    }
    return true;
}

DmiErrorStatus SpControl::injectNotice(bool expired, const DmiRowData& subscription)
{
    return request(static_cast<std::uint32_t>(dmi::wire::Command::InjectNotice), [&](void* out) {
        auto& w = *static_cast<dmi::wire::Writer*>(out);
        w.u8(expired ? 1 : 0);
        w.rowDataPtr(&subscription);
    });
}

bool awaitIndications(const std::string& socketPath)
{
    constexpr DmiId kMarker = 0xA11;
    EventMonitorSink sink;
    SpControl control(socketPath);
    DmiAttributeData value{};
    value.id = 1;
    value.data.type = 5;
    DmiAttributeValues values{1, &value};
    DmiRowData row{1, kMarker, nullptr, nullptr, &values};
    DmiMultiRowData rows{1, &row};
    if (control.injectEvent(1, 0, nullptr, &rows) != 0) {
        return false;
    }
    // The marker's account ends with its one value's blank line.
    const std::string markerGroup = "  Group Id: 0xA11 (2577)";
    return eventually([&] {
        const Lines lines = sink.lines();
        const auto at = std::find(lines.begin(), lines.end(), markerGroup);
        return at != lines.end() && lines.end() - at >= 10;
    });
}

std::vector<SubscriptionRow> subscriptionRows(LocalSp& sp, const char* className)
{
    std::vector<SubscriptionRow> out;
    sp.server().service().withDatabase([&](dmispd::Database& db) {
        const dmispd::Component* c = db.component(1);
        if (c == nullptr) {
            return false;
        }
        for (const dmispd::Group& g : c->groups) {
            if (g.className != className) {
                continue;
            }
            const auto cell = [&g](const dmispd::Row& r, std::uint32_t id) -> std::optional<dmispd::Value> {
                const int at = dmispd::attributeIndex(g, id);
                return at < 0 || static_cast<std::size_t>(at) >= r.values.size() ? std::nullopt
                                                                                 : r.values[static_cast<std::size_t>(at)];
            };
            for (const dmispd::Row& r : g.rows) {
                out.push_back(SubscriptionRow{textOf(cell(r, 1)), textOf(cell(r, 2)), textOf(cell(r, 3)),
                                              numberOf(cell(r, 4)), numberOf(cell(r, 5)), textOf(cell(r, 6)),
                                              numberOf(cell(r, 7)), dateOf(cell(r, 5)), dateOf(cell(r, 6))});
            }
        }
        return false;
    });
    return out;
}

std::string subscriberAddress()
{
    DmiString* address = nullptr;
    if (GetSubscriberAddress(nullptr, nullptr, &address) != 0) {
        return {};
    }
    std::string text = address != nullptr && address->body != nullptr ? std::string(address->body) : std::string();
    ReleaseDmiString(address, 0);
    return text;
}

namespace {

std::mutex scansMutex;
std::set<std::uint32_t> scansSeen;

void recordScan(const DteConnection* c, std::uint32_t, std::uint32_t)
{
    std::lock_guard lock(scansMutex);
    scansSeen.insert(DteConnectionId(c));
}

}  // namespace

ScanRecorder::ScanRecorder()
{
    take();
    DteSetScanObserver(&recordScan);
}

ScanRecorder::~ScanRecorder() { DteSetScanObserver(nullptr); }

std::set<std::uint32_t> ScanRecorder::take()
{
    std::lock_guard lock(scansMutex);
    return std::exchange(scansSeen, {});
}

}  // namespace enginetest
