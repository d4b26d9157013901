// The segment's sockets, the peer list read from the folder, the delivery thread and the
// injected faults.
#include "drivers/segment_wire.h"

#include "brief_lock.h"
#include "platform/timing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace drivers {

namespace {

constexpr const char* kStationSuffix = ".station";
constexpr int kSocketBufferBytes = 1 << 20;

std::uint64_t nowNs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// One open file descriptor, closed when it ends.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool makeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void putLe(std::span<std::uint8_t> out, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t getLe(std::span<const std::uint8_t> in, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

using DatagramHeader = std::array<std::uint8_t, kSegmentHeaderSize>;

DatagramHeader datagramHeader(std::uint64_t sentNs)
{
    DatagramHeader header{};
    putLe(header, 0, kSegmentMagic, 4);
    putLe(header, 4, kSegmentVersion, 2);
    putLe(header, 6, 0, 2);
    putLe(header, 8, sentNs, 8);
    return header;
}

struct Peer {
    std::string path;
    sockaddr_un address;
};

struct Delayed {
    std::uint64_t dueNs;
    const FrameSink* from;  // a station of this wire, or nullptr for a frame from the socket
    std::vector<std::uint8_t> frame;
};

}  // namespace

SegmentFaults segmentFaultsOf(const SimSettings& settings)
{
    return {settings.segmentDropEvery, settings.segmentCorruptEvery, settings.segmentDelayMs};
}

std::vector<std::uint8_t> encodeSegmentDatagram(std::uint64_t sentNs, std::span<const std::uint8_t> frame)
{
    const DatagramHeader header = datagramHeader(sentNs);
    std::vector<std::uint8_t> out(kSegmentHeaderSize + frame.size());
    std::copy(header.begin(), header.end(), out.begin());
    std::copy(frame.begin(), frame.end(), out.begin() + kSegmentHeaderSize);
    return out;
}

bool decodeSegmentDatagram(std::span<const std::uint8_t> datagram, std::uint64_t& sentNs,
                           std::span<const std::uint8_t>& frame)
{
    if (datagram.size() < kSegmentHeaderSize) return false;
    if (getLe(datagram, 0, 4) != kSegmentMagic || getLe(datagram, 4, 2) != kSegmentVersion) return false;
    const std::size_t length = datagram.size() - kSegmentHeaderSize;
    if (length == 0 || length > kMaxSegmentFrame) return false;
    sentNs = getLe(datagram, 8, 8);
    frame = datagram.subspan(kSegmentHeaderSize);
    return true;
}

struct SegmentWire::State {
    std::string folder;
    std::string name;  // of the own socket in the folder
    std::string path;
    SegmentFaults faults;
    int lentLookMs = 0;  // the timing profile's, when the segment was joined
    Fd socket;
    Fd wake;  // an eventfd that stops or wakes the delivery thread

    std::mutex stationsMutex;  // held while a frame is delivered, so a station detaches safely
    std::vector<FrameSink*> stations;
    // What a sender needs to know of the list without waiting for a delivery: how many
    // stations it holds and, when it holds one, which.
    std::atomic<std::size_t> stationCount{0};
    std::atomic<const FrameSink*> soleStation{nullptr};

    std::mutex peersMutex;
    std::vector<Peer> peers;
    timespec folderTime{};
    bool peersRead = false;

    std::mutex delayedMutex;
    std::deque<Delayed> delayed;

    std::atomic<bool> stop{false};
    std::atomic<int> borrowers{0};  // threads receiving in the delivery thread's place
    // Held from a datagram's receipt to its delivery, so that frames reach the stations in the
    // order they came whichever thread takes them.
    BriefLock receiving;
    std::atomic<std::uint64_t> arrivals{0};  // the fault schedule counts every frame received
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<std::uint64_t> corrupted{0};
    std::thread delivery;

    void refreshPeersLocked();
    void sendToPeers(std::uint64_t sentNs, std::span<const std::uint8_t> frame);
    void arrive(const FrameSink* from, std::span<const std::uint8_t> frame, std::uint64_t sentNs);
    void deliverNow(const FrameSink* from, std::span<const std::uint8_t> frame);
    void deliverDue();
    // Takes every datagram waiting on the socket, until a thread borrows the receiving.
    void takeDatagrams(std::span<std::uint8_t> buffer);
    // Takes one datagram; false when none was waiting.
    bool takeDatagram(std::span<std::uint8_t> buffer);
    // Sleeps until a datagram or a wake-up comes or a delayed frame is due; false when the
    // socket cannot be waited for.
    bool waitForWork();
    void deliveryLoop();
    void signalWake();
    void stationsChangedLocked();
    bool otherStationThan(const FrameSink& from) const;
};

void SegmentWire::State::stationsChangedLocked()
{
    soleStation = stations.size() == 1 ? stations.front() : nullptr;
    stationCount = stations.size();
}

bool SegmentWire::State::otherStationThan(const FrameSink& from) const
{
    const std::size_t count = stationCount;
    return count > 1 || (count == 1 && soleStation != &from);
}

void SegmentWire::State::refreshPeersLocked()
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return;
    if (peersRead && st.st_mtim.tv_sec == folderTime.tv_sec && st.st_mtim.tv_nsec == folderTime.tv_nsec) return;
    folderTime = st.st_mtim;
    peersRead = true;
    peers.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName == name || !endsWith(entryName, kStationSuffix)) continue;
        Peer peer;
        peer.path = folder + "/" + entryName;
        if (makeAddress(peer.path, peer.address)) peers.push_back(std::move(peer));
    }
    ::closedir(dir);
}

void SegmentWire::State::sendToPeers(std::uint64_t sentNs, std::span<const std::uint8_t> frame)
{
    // The datagram is gathered from its header and the frame where it lies (sendmsg only
    // reads the parts, whatever iovec's type says).
    DatagramHeader header = datagramHeader(sentNs);
    std::array<iovec, 2> parts = {iovec{header.data(), header.size()},
                                  iovec{const_cast<std::uint8_t*>(frame.data()), frame.size()}};
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = parts.size();
    message.msg_namelen = sizeof(sockaddr_un);
    std::lock_guard lock(peersMutex);
    refreshPeersLocked();
    for (auto it = peers.begin(); it != peers.end();) {
        // A peer whose queue is full is waited for a moment (the socket's send time-out).
        message.msg_name = &it->address;
        const ssize_t sent = ::sendmsg(socket.get(), &message, MSG_NOSIGNAL);
        if (sent < 0 && (errno == ECONNREFUSED || errno == ENOENT)) {
            // Nobody is bound there any more: a station that ended without removing its name.
            if (errno == ECONNREFUSED) ::unlink(it->path.c_str());
            it = peers.erase(it);
            continue;
        }
        if (sent < 0) ++dropped;  // the peer's queue stayed full: the frame is lost to it
        ++it;
    }
}

void SegmentWire::State::arrive(const FrameSink* from, std::span<const std::uint8_t> frame, std::uint64_t sentNs)
{
    const std::uint64_t n = ++arrivals;
    if (faults.dropEvery != 0 && n % faults.dropEvery == 0) {
        ++dropped;
        return;
    }
    const bool damage = faults.corruptEvery != 0 && n % faults.corruptEvery == 0 && frame.size() > 4;
    if (!damage && faults.delayMs == 0) {
        deliverNow(from, frame);  // the frame as it lies: no copy
        return;
    }
    std::vector<std::uint8_t> copy(frame.begin(), frame.end());
    if (damage) {
        // One byte of the payload changes; the CRC no longer matches it.
        const std::size_t body = copy.size() - 4;
        const std::size_t at = body > 20 ? 16 + (n * 7) % (body - 16) : body / 2;
        copy[at] ^= 0x5A;
        ++corrupted;
    }
    if (faults.delayMs == 0) {
        deliverNow(from, copy);
        return;
    }
    {
        std::lock_guard lock(delayedMutex);
        delayed.push_back({sentNs + std::uint64_t{faults.delayMs} * 1000000, from, std::move(copy)});
    }
    signalWake();
}

void SegmentWire::State::deliverNow(const FrameSink* from, std::span<const std::uint8_t> frame)
{
    std::lock_guard lock(stationsMutex);
    for (FrameSink* station : stations) {
        if (station != from) station->deliverFrame(frame);
    }
}

void SegmentWire::State::deliverDue()
{
    for (;;) {
        Delayed next;
        {
            std::lock_guard lock(delayedMutex);
            if (delayed.empty() || delayed.front().dueNs > nowNs()) return;
            next = std::move(delayed.front());
            delayed.pop_front();
        }
        deliverNow(next.from, next.frame);
    }
}

void SegmentWire::State::signalWake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake.get(), &one, sizeof one);
}

void SegmentWire::State::takeDatagrams(std::span<std::uint8_t> buffer)
{
    while (borrowers.load() == 0 && takeDatagram(buffer)) {
    }
}

bool SegmentWire::State::takeDatagram(std::span<std::uint8_t> buffer)
{
    std::lock_guard lock(receiving);
    const ssize_t length = ::recv(socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (length <= 0) return false;
    std::uint64_t sentNs = 0;
    std::span<const std::uint8_t> frame;
    if (!decodeSegmentDatagram(buffer.first(static_cast<std::size_t>(length)), sentNs, frame)) {
        return true;  // not a frame of this segment: ignored
    }
    ++received;
    arrive(nullptr, frame, sentNs);
    return true;
}

bool SegmentWire::State::waitForWork()
{
    // While receiving is lent, the thread looks again after a while whether it still is.
    const bool lent = borrowers.load() != 0;
    int timeoutMs = lent ? lentLookMs : -1;
    {
        std::lock_guard lock(delayedMutex);
        if (!delayed.empty()) {
            const std::uint64_t now = nowNs();
            const std::uint64_t due = delayed.front().dueNs;
            const int dueMs = due <= now ? 0 : static_cast<int>((due - now + 999999) / 1000000);
            timeoutMs = timeoutMs < 0 ? dueMs : std::min(timeoutMs, dueMs);
        }
    }
    // While receiving is lent the socket is the borrower's (poll passes over a negative fd).
    const int socketFd = lent ? -1 : socket.get();
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wake.get(), POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return false;
    if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake.get(), &count, sizeof count);
    }
    return true;
}

void SegmentWire::State::deliveryLoop()
{
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // delayed frames are due to the microsecond
    std::vector<std::uint8_t> buffer(kSegmentHeaderSize + kMaxSegmentFrame + 1);
    // The thread sleeps until a datagram arrives, a delayed frame is due or it is woken (to
    // stop, or for a delayed frame queued), and then takes everything that is waiting.
    while (!stop) {
        if (!waitForWork()) return;
        if (borrowers.load() == 0) takeDatagrams(buffer);
        deliverDue();
    }
}

SegmentWire::SegmentWire(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::shared_ptr<SegmentWire> SegmentWire::open(const std::string& folder, const SegmentFaults& faults,
                                               std::string& error)
{
    if (folder.empty()) {
        error = "no segment folder given";
        return nullptr;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the segment folder " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    const platform::TimingProfile& timing = platform::timing();
    state->folder = folder;
    state->faults = faults;
    state->lentLookMs = static_cast<int>(timing.lentLookMs);
    static std::atomic<unsigned> serial{0};
    state->name = std::to_string(::getpid()) + "-" + std::to_string(++serial) + kStationSuffix;
    state->path = folder + "/" + state->name;
    sockaddr_un address{};
    if (!makeAddress(state->path, address)) {
        error = "the segment folder's path is too long for a socket: " + folder;
        return nullptr;
    }
    state->socket = Fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    state->wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->socket.valid() || !state->wake.valid()) {
        error = std::string("cannot open a segment socket: ") + std::strerror(errno);
        return nullptr;
    }
    ::unlink(state->path.c_str());
    if (::bind(state->socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot bind the segment socket " + state->path + ": " + std::strerror(errno);
        return nullptr;
    }
    const int bytes = kSocketBufferBytes;
    ::setsockopt(state->socket.get(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    ::setsockopt(state->socket.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    // A peer whose queue is full is waited for this long (the send time-out), then passed over.
    const timeval peerWait{static_cast<time_t>(timing.peerWaitMs / 1000), static_cast<suseconds_t>(timing.peerWaitMs % 1000 * 1000)};
    ::setsockopt(state->socket.get(), SOL_SOCKET, SO_SNDTIMEO, &peerWait, sizeof peerWait);
    State* s = state.get();
    try {
        state->delivery = std::thread([s] { s->deliveryLoop(); });
    } catch (const std::system_error& e) {
        ::unlink(state->path.c_str());
        error = std::string("cannot start the segment's delivery thread: ") + e.what();
        return nullptr;
    }
    return std::shared_ptr<SegmentWire>(new SegmentWire(std::move(state)));
}

SegmentWire::~SegmentWire()
{
    state_->stop = true;
    state_->signalWake();
    if (state_->delivery.joinable()) state_->delivery.join();
    ::unlink(state_->path.c_str());
}

void SegmentWire::attach(FrameSink& station)
{
    std::lock_guard lock(state_->stationsMutex);
    state_->stations.push_back(&station);
    state_->stationsChangedLocked();
}

void SegmentWire::detach(FrameSink& station)
{
    std::lock_guard lock(state_->stationsMutex);
    auto& list = state_->stations;
    list.erase(std::remove(list.begin(), list.end(), &station), list.end());
    state_->stationsChangedLocked();
}

void SegmentWire::send(const FrameSink& from, std::span<const std::uint8_t> frame)
{
    if (frame.empty() || frame.size() > kMaxSegmentFrame) return;
    const std::uint64_t sentNs = nowNs();
    state_->sendToPeers(sentNs, frame);
    if (state_->otherStationThan(from)) state_->arrive(&from, frame, sentNs);
}

void SegmentWire::lendReceiving() { ++state_->borrowers; }

// The delivery thread is not woken: a borrower that comes back at once (a worker between two
// waits) finds what arrived meanwhile still in the socket, and after a borrower's last wait the
// delivery thread takes the socket back within its lent time-out.
void SegmentWire::returnReceiving() { --state_->borrowers; }

int SegmentWire::socketDescriptor() const { return state_->socket.get(); }

bool SegmentWire::receiveOne()
{
    thread_local std::vector<std::uint8_t> buffer(kSegmentHeaderSize + kMaxSegmentFrame + 1);
    return state_->takeDatagram(buffer);
}

const std::string& SegmentWire::socketPath() const { return state_->path; }
std::uint64_t SegmentWire::framesReceived() const { return state_->received; }
std::uint64_t SegmentWire::framesDropped() const { return state_->dropped; }
std::uint64_t SegmentWire::framesCorrupted() const { return state_->corrupted; }

}  // namespace drivers
