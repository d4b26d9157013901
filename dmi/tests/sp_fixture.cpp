// The dmi tests' in-process Service Provider with its test component, raw connections and
// frames, a scripted SP played by the test, and value makers.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"
#include "dmi/wire.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dmitest {

TempDir::TempDir() {
    char pattern[] = "/tmp/dmitest-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp/dmitest-fallback";
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal through ec instead of throwing, which
    // matters inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

dmispd::Attribute attr(std::uint32_t id, const char* name, std::uint32_t type, std::uint32_t access,
                       std::uint32_t maxSize = 4) {
    dmispd::Attribute a;
    a.id = id;
    a.name = name;
    a.type = type;
    a.access = access;
    a.maxSize = maxSize;
    return a;
}

dmispd::Value num(std::uint32_t type, std::uint64_t n) {
    dmispd::Value v;
    v.type = type;
    v.number = n;
    return v;
}

// With nul set, the terminator is counted as part of the value: "Acme" becomes 5 bytes, not 4.
dmispd::Value str(std::uint32_t type, const char* t, bool nul) {
    dmispd::Value v;
    v.type = type;
    v.bytes = std::string(t, std::strlen(t) + (nul ? 1 : 0));
    return v;
}

}  // namespace

dmispd::Component testComponent() {
    dmispd::Component c;
    c.id = kTestComp;
    c.name = "Test Component";
    c.pragma = "SNMP:1.3.6.1.4.1.99";
    c.description = "A component for the tests";
    c.languages = {"en|US|iso8859-1", "de|DE|iso8859-1"};

    dmispd::Group id;
    id.id = 1;
    id.name = "ComponentID";
    id.className = "DMTF|ComponentID|001";
    id.attributes = {attr(1, "Manufacturer", DMI_DATATYPE_DISPLAYSTRING, DMI_READ_ONLY, 64)};
    id.rows.push_back({{str(DMI_DATATYPE_DISPLAYSTRING, "Acme", true)}});
    c.groups.push_back(id);

    dmispd::Group s;
    s.id = kSettings;
    s.name = "Settings";
    s.className = "TEST|Settings|001";
    // Row values are matched to attributes by position, so the row pushed below must keep this
    // order and have exactly eight entries.
    s.attributes = {attr(1, "Count", DMI_DATATYPE_COUNTER, DMI_READ_ONLY),
                    attr(2, "Level", DMI_DATATYPE_INTEGER, DMI_READ_WRITE),
                    attr(3, "Label", DMI_DATATYPE_DISPLAYSTRING, DMI_READ_WRITE, 16),
                    attr(4, "Secret", DMI_DATATYPE_INTEGER, DMI_WRITE_ONLY),
                    attr(5, "Absent", DMI_DATATYPE_INTEGER, DMI_UNSUPPORTED),
                    attr(6, "When", DMI_DATATYPE_DATE, DMI_READ_WRITE, 28),
                    attr(7, "Big", DMI_DATATYPE_COUNTER64, DMI_READ_WRITE, 8),
                    attr(8, "Blob", DMI_DATATYPE_OCTETSTRING, DMI_READ_WRITE, 8)};
    dmispd::Value when;
    when.type = DMI_DATATYPE_DATE;
    std::array<char, 28> d{};
    // The timestamp fills bytes 0 to 24 of the 28. Byte 25 gets an 'x' and the last two stay zero,
    // so a path that drops or clears the tail changes the value.
    std::memcpy(d.data(), "19990101120000.000000+060", 25);
    d[25] = 'x';
    when.date = d;
    dmispd::Value blob;
    blob.type = DMI_DATATYPE_OCTETSTRING;
    // The explicit length keeps all three bytes; without it the string would end at the embedded
    // zero after one byte.
    blob.bytes = std::string("\x01\x00\x02", 3);
    // The numbers are picked to expose conversions: 0xFFFFFFFB is -5 when read as a signed 32-bit
    // Integer, and 0x100000002 would shrink to 2 if cut to 32 bits. The unsupported attribute 5
    // has nullopt in its place.
    s.rows.push_back({{num(DMI_DATATYPE_COUNTER, 7), num(DMI_DATATYPE_INTEGER, 0xFFFFFFFBu),
                       str(DMI_DATATYPE_DISPLAYSTRING, "hello", true), num(DMI_DATATYPE_INTEGER, 9),
                       std::nullopt, when, num(DMI_DATATYPE_COUNTER64, 0x100000002ull),
                       blob}});
    c.groups.push_back(s);

    dmispd::Group t;
    t.id = kTable;
    t.name = "Table";
    t.className = "TEST|Table|001";
    t.keys = {1};
    t.attributes = {attr(1, "Index", DMI_DATATYPE_INTEGER, DMI_READ_ONLY),
                    attr(2, "Name", DMI_DATATYPE_DISPLAYSTRING, DMI_READ_WRITE, 32),
                    attr(3, "Speed", DMI_DATATYPE_GAUGE, DMI_READ_WRITE)};
    // Index 2 is attribute id 3, Speed. Its initial value 99 differs from the 10, 20 and 30 in the
    // rows, so a test can tell an initial value from a copied one.
    t.attributes[2].initial = num(DMI_DATATYPE_GAUGE, 99);
    const char* names[] = {"one", "two", "three"};
    for (std::uint32_t i = 1; i <= 3; ++i)
        t.rows.push_back({{num(DMI_DATATYPE_INTEGER, i), str(DMI_DATATYPE_DISPLAYSTRING, names[i - 1], true),
                           num(DMI_DATATYPE_GAUGE, 10 * i)}});
    c.groups.push_back(t);

    dmispd::Group p;
    p.id = kPairs;
    p.name = "Pairs";
    p.className = "TEST|Pairs|001";
    p.keys = {1, 2};
    p.attributes = {attr(1, "Slot", DMI_DATATYPE_INTEGER, DMI_READ_WRITE),
                    attr(2, "Port", DMI_DATATYPE_DISPLAYSTRING, DMI_READ_WRITE, 8),
                    attr(3, "State", DMI_DATATYPE_INTEGER, DMI_READ_WRITE)};
    p.rows.push_back({{num(DMI_DATATYPE_INTEGER, 1), str(DMI_DATATYPE_DISPLAYSTRING, "a", true),
                       num(DMI_DATATYPE_INTEGER, 0)}});
    c.groups.push_back(p);
    return c;
}

// The socket path is put in the environment before the session opens, and the component is in the
// database by then, so the first client call can already find it.
void SpTest::SetUp() {
    dir_ = std::make_unique<TempDir>();
    socket_ = dir_->path() + "/sp.sock";
    ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
    startSp();
    // The assertion inside startSp only returns from startSp, so it has to be repeated here before
    // sp_ is used.
    ASSERT_TRUE(sp_ != nullptr);
    sp_->service().withDatabase([](dmispd::Database& db) {
        db.insert(testComponent());
        return true;
    });
    h_ = openSession();
}

void SpTest::TearDown() {
    // Unregistering needs a running server, so it comes before stopSp and is skipped when a test
    // has already stopped the server or no handle was obtained.
    if (h_ != 0 && sp_) DmiUnregister(h_);
    stopSp();
}

void SpTest::startSp() {
    dmispd::ServerOptions o;
    o.dataDir = dir_->path() + "/data";
    o.socketPath = socket_;
    o.tcp = true;
    o.tcpPort = 0;
    o.faults = true;
    o.sweepMs = sweepMs_;
    if (tune_) tune_(o);
    std::string error;
    sp_ = dmispd::Server::start(o, error);
    ASSERT_TRUE(sp_ != nullptr) << error;
}

// Does nothing when no server is running, so TearDown can call it after a test that stopped the
// server itself.
void SpTest::stopSp() {
    if (sp_) sp_->stop();
    sp_.reset();
}

DmiHandle SpTest::openSession() {
    DmiHandle h = 0;
    EXPECT_EQ(DmiRegister(&h), 0u);
    return h;
}

ConnectionInfo* SpTest::remoteInfo() {
    const std::string target = "127.0.0.1:" + std::to_string(sp_->tcpPort());
    return NewConnectionInfo(target.c_str(), "dce", "ncacn_ip_tcp", 0, nullptr);
}

void SpTest::setFault(std::uint32_t command, DmiErrorStatus status, std::uint32_t count,
                      std::uint32_t delayMs) {
    // The greeting must be complete before the request is sent; rawConnect waits for the answer to
    // its Hello.
    const int fd = rawConnect(socket_, true);
    ASSERT_GE(fd, 0);
    dmi::wire::Writer w(dmi::wire::FrameKind::Request, 1);
    w.u32(static_cast<std::uint32_t>(dmi::wire::Command::SetFault));
    w.u32(0);
    w.u32(command);
    w.u32(status);
    w.u32(count);
    w.u32(delayMs);
    ASSERT_TRUE(rawSend(fd, w.finish()));
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(rawReadReply(fd, payload));
    ASSERT_GE(payload.size(), 4u);
    // The low 16 bits of the status come first in the payload, low byte first; zero means the
    // fault was accepted.
    EXPECT_EQ(payload[0] | payload[1] << 8, 0);
    ::close(fd);
}

int rawConnect(const std::string& socketPath, bool greet) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // At most size minus one bytes are copied into the zeroed array, so the path stays terminated.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    if (!greet) return fd;
    dmi::wire::Writer hello(dmi::wire::FrameKind::Hello, 0);
    hello.u32(dmi::wire::kProtocolVersion);
    hello.text("raw");
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> payload;
    // Only the arrival of a frame counts as a completed greeting; its kind and payload are not
    // examined.
    if (!rawSend(fd, hello.finish()) || !rawReadFrame(fd, kind, payload)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Indications are read and dropped, and payload ends up holding the first other frame. The request
// id is not compared, so keep one request outstanding per connection.
bool rawReadReply(int fd, std::vector<std::uint8_t>& payload) {
    std::uint32_t kind = 0;
    while (rawReadFrame(fd, kind, payload)) {
        if (kind != static_cast<std::uint32_t>(dmi::wire::FrameKind::Indication)) return true;
    }
    return false;
}

bool rawSend(int fd, const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process. A partial send counts as failure.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool rawReadFrame(int fd, std::uint32_t& kind, std::vector<std::uint8_t>& payload) {
    std::uint8_t head[12];
    std::size_t got = 0;
    // A stream socket may deliver a frame in pieces, so both loops read until the exact size is
    // reached. End of stream and errors both give false.
    while (got < sizeof head) {
        const ssize_t k = ::recv(fd, head + got, sizeof head - got, 0);
        if (k <= 0) return false;
        got += static_cast<std::size_t>(k);
    }
    dmi::wire::FrameHeader h;
    if (!dmi::wire::decodeHeader(head, h)) return false;
    kind = static_cast<std::uint32_t>(h.kind);
    // The length field counts the 8 bytes of kind and id that were already read with the header: a
    // length of 20 leaves 12 payload bytes. decodeHeader refuses lengths below 8, so the
    // subtraction cannot wrap.
    payload.assign(h.length - 8, 0);
    got = 0;
    while (got < payload.size()) {
        const ssize_t k = ::recv(fd, payload.data() + got, payload.size() - got, 0);
        if (k <= 0) return false;
        got += static_cast<std::size_t>(k);
    }
    return true;
}

bool readFrame(int fd, std::vector<std::uint8_t>& frame) {
    auto fill = [fd](std::uint8_t* at, std::size_t n) {
        for (std::size_t got = 0; got < n;) {
            const ssize_t k = ::recv(fd, at + got, n - got, 0);
            if (k <= 0) return false;
            got += static_cast<std::size_t>(k);
        }
        return true;
    };
    frame.assign(dmi::wire::kHeaderBytes, 0);
    dmi::wire::FrameHeader h;
    if (!fill(frame.data(), frame.size()) || !dmi::wire::decodeHeader(frame.data(), h)) return false;
    frame.resize(dmi::wire::kHeaderBytes + h.length - 8);
    return fill(frame.data() + dmi::wire::kHeaderBytes, h.length - 8);
}

dmi::wire::FrameKind kindOf(const std::vector<std::uint8_t>& frame) {
    dmi::wire::FrameHeader h;
    dmi::wire::decodeHeader(frame.data(), h);
    return h.kind;
}

ScriptedSp::ScriptedSp(const std::string& path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 4);
    thread_ = std::thread([this] { serve(); });
}

ScriptedSp::~ScriptedSp() {
    ::shutdown(listener_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    thread_.join();
    ::close(listener_);
    if (fd_ >= 0) ::close(fd_);
}

void ScriptedSp::answerWith(const std::vector<std::uint8_t>& reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(reply);
}

void ScriptedSp::push(const std::vector<std::uint8_t>& frame) {
    std::lock_guard lock(mutex_);
    rawSend(fd_, frame);
}

std::vector<std::vector<std::uint8_t>> ScriptedSp::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void ScriptedSp::waitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= n; });
}

void ScriptedSp::hangUp() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void ScriptedSp::serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    {
        std::lock_guard lock(mutex_);
        fd_ = fd;
    }
    using dmi::wire::FrameKind;
    for (std::vector<std::uint8_t> frame; readFrame(fd, frame);) {
        std::lock_guard lock(mutex_);
        received_.push_back(frame);
        cv_.notify_all();
        std::vector<std::uint8_t> answer;
        const FrameKind kind = kindOf(frame);
        if (kind == FrameKind::Hello) {
            dmi::wire::Writer w(FrameKind::HelloReply, 0);
            w.u32(0);
            w.u32(dmi::wire::kProtocolVersion);
            answer = w.finish();
        } else if (kind == FrameKind::Request && !replies_.empty()) {
            answer = replies_.front();
            replies_.erase(replies_.begin());
            std::copy(frame.begin() + 8, frame.begin() + 12, answer.begin() + 8);  // its request id
        }
        if (!answer.empty()) rawSend(fd, answer);
    }
}

DmiDataUnion intValue(std::int32_t v) {
    DmiDataUnion u{};
    u.type = DMI_DATATYPE_INTEGER;
    u.value.integer = v;
    return u;
}

// The union owns the new string, so it must be released by the caller or by the structure it is
// put into.
DmiDataUnion textValue(const char* t) {
    DmiDataUnion u{};
    u.type = DMI_DATATYPE_DISPLAYSTRING;
    u.value.str = NewDmiStringFromText(t, 0, nullptr);
    return u;
}

// The caller owns the returned list.
DmiAttributeValues* intKey(std::int32_t v) {
    DmiAttributeValues* k = DteAllocAttributeValues(1);
    k->list[0].id = 1;
    k->list[0].data = intValue(v);
    return k;
}

std::string rowName(DmiHandle h, std::int32_t key, DmiErrorStatus& status) {
    DmiAttributeValues* k = intKey(key);
    DmiDataUnion* v = nullptr;
    status = DmiGetAttribute(h, kTestComp, kTable, 2, k, &v);
    DteFreeAttributeValues(k, 1);
    std::string name = v != nullptr ? textOf(v->value.str) : "";
    ReleaseDmiDataUnion(v, 0);
    return name;
}

// Drops one trailing NUL, so "abc" reads the same whether its size is 3 or 4. A missing string or
// body gives "<null>", which keeps it apart from an empty one.
std::string textOf(const DmiString* s) {
    if (s == nullptr || s->body == nullptr) return "<null>";
    std::string t(s->body, s->size);
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

}  // namespace dmitest
