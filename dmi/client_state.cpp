// The client library's state: links by endpoint, sessions by handle, the current connection for
// DmiRegister, the subscriber address, and the round trip of one command.
#include "client_state.h"

#include "alloc.h"
#include "endpoint.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <unistd.h>
#include <unordered_map>

namespace dmi::client {

namespace {

constexpr DmiHandle kInvalidMarker = 0xbad0beefu;

// Shares ownership of the link, so the link outlives its entry in State::links for as long as a
// session uses it.
struct Session {
    std::shared_ptr<Link> link;
    std::uint32_t spHandle = 0;
};

struct State {
    std::mutex mutex;
    // Keyed by Endpoint::key(). A dead link stays here until linkTo replaces it.
    std::unordered_map<std::string, std::shared_ptr<Link>> links;
    std::unordered_map<DmiHandle, Session> sessions;
    DmiHandle nextHandle = 1;
    std::optional<Endpoint> current;
    std::string subscriber;
};

// Never destroyed: reader threads may still run while the process exits.
State& state() {
    static State* s = new State;
    return *s;
}

// Trailing NULs are dropped because a size may count the terminator: "tcp" with size 4 gives the
// three letters. Null gives an empty string.
std::string textOf(const DmiString* s) {
    if (s == nullptr || s->body == nullptr) return {};
    std::string t(s->body, s->size);
    while (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

bool equalsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

}  // namespace

Endpoint localEndpoint() {
    Endpoint e;
    e.local = true;
    e.path = defaultSocketPath();
    return e;
}

DmiErrorStatus resolve(const ConnectionInfo* info, Endpoint& out) {
    if (info == nullptr) return DMIERR_RPC_INVALID_ADDRESS;
    const std::string rpc = textOf(info->rpcType);
    const std::string transport = textOf(info->transport);
    if (equalsNoCase(transport, "ncalrpc") || equalsNoCase(rpc, "local")) {
        out = localEndpoint();
        return 0;
    }
    std::string target = textOf(info->target);
    if (target.empty()) return DMIERR_RPC_INVALID_ADDRESS;
    Endpoint e;
    e.local = false;
    // A target without a port reaches the port of DMISPD_PORT; one that names none usable is
    // an address error, never a silent default.
    std::string portError;
    if (!defaultPort(e.port, portError)) e.port = 0;
    const auto colon = target.rfind(':');
    if (colon != std::string::npos && target.find(':') == colon) {
        const std::string port = target.substr(colon + 1);
        char* end = nullptr;
        const long v = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || v <= 0 || v > 65535) return DMIERR_RPC_INVALID_ADDRESS;
        e.port = static_cast<std::uint16_t>(v);
        target.resize(colon);
    }
    if (e.port == 0) return DMIERR_RPC_INVALID_ADDRESS;
    e.host = target;
    out = e;
    return 0;
}

std::shared_ptr<Link> linkTo(const Endpoint& where, DmiErrorStatus& status) {
    State& s = state();
    const std::string key = where.key();
    {
        std::lock_guard lock(s.mutex);
        auto it = s.links.find(key);
        if (it != s.links.end() && it->second->alive()) {
            status = 0;
            return it->second;
        }
    }
    auto link = Link::open(where, subscriberAddress(), onUnasked, status);
    if (!link) return nullptr;
    std::shared_ptr<Link> previous;  // destroyed outside the lock
    std::lock_guard lock(s.mutex);
    auto& slot = s.links[key];
    if (slot && slot->alive()) {
        link->close();  // another thread won the race; use its link
        return slot;
    }
    previous = slot;
    slot = link;
    return link;
}

DmiHandle allocateHandle() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    DmiHandle h = s.nextHandle++;
    while (h == 0 || h == kInvalidMarker) h = s.nextHandle++;
    return h;
}

DmiHandle addSession(std::shared_ptr<Link> link, std::uint32_t spHandle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Repeats allocateHandle's loop because calling it here would lock the same non-recursive
    // mutex twice.
    DmiHandle h = s.nextHandle++;
    while (h == 0 || h == kInvalidMarker) h = s.nextHandle++;
    s.sessions[h] = Session{std::move(link), spHandle};
    return h;
}

bool findSession(DmiHandle handle, std::shared_ptr<Link>& link, std::uint32_t& spHandle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.sessions.find(handle);
    if (it == s.sessions.end()) return false;
    // Copying the shared pointer keeps the link usable if another thread removes the session
    // meanwhile.
    link = it->second.link;
    spHandle = it->second.spHandle;
    return true;
}

std::uint32_t sessionLink(DmiHandle handle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.sessions.find(handle);
    return it == s.sessions.end() ? 0 : it->second.link->serial();
}

void removeSession(DmiHandle handle) {
    State& s = state();
    std::shared_ptr<Link> keep;  // released outside the lock
    std::lock_guard lock(s.mutex);
    auto it = s.sessions.find(handle);
    if (it == s.sessions.end()) return;
    keep = std::move(it->second.link);
    s.sessions.erase(it);
}

void setCurrent(const std::optional<Endpoint>& where) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.current = where;
}

std::optional<Endpoint> current() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.current;
}

const std::string& subscriberAddress() {
    // Built once, on first use, and the same for the rest of the process.
    static const std::string address = [] {
        std::random_device rd;
        const std::uint64_t r = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
        char buf[64];
        std::snprintf(buf, sizeof buf, "dmilink:%ld:%016llx", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(r));
        return std::string(buf);
    }();
    return address;
}

DmiErrorStatus roundTrip(DmiHandle handle, wire::Command command,
                         const std::function<void(wire::Writer&)>& args,
                         std::vector<std::uint8_t>& reply) {
    std::shared_ptr<Link> link;
    std::uint32_t spHandle = 0;
    if (!findSession(handle, link, spHandle)) return DMIERR_ILLEGAL_HANDLE;
    return link->call(command, spHandle, args, reply);
}

}  // namespace dmi::client
