// dmictl: a small control program for a running dmispd. It injects events and subscription
// notices (the Service Provider delivers them as it delivers its own indications), lists what
// the SP holds and reads attribute values as a management client does. It talks to the SP's
// local socket as the SP's own user.
#include "alloc.h"
#include "dmi/dmilink.h"
#include "dmi/wire.h"
#include "endpoint.h"
#include "dmi/socket.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace wire = dmi::wire;
namespace mem = dmi::mem;

// The help text; socket is the one a command would use now.
void usage(std::FILE* out, const std::string& socket) {
    std::fprintf(out,
                 "Usage: dmictl [--socket PATH] COMMAND [options]\n"
                 "Controls a running dmispd over its local socket (default $DMISPD_SOCKET,\n"
                 "else $XDG_RUNTIME_DIR/dmispd.sock, else /tmp/dmispd-UID/dmispd.sock;\n"
                 "here: %s).\n\n"
                 "Commands:\n"
                 "  list                 the components and groups, subscriptions and registered\n"
                 "                       instrumentation the SP holds, one line each\n"
                 "  get --component ID --group ID [--attribute ID] [--key ID=VALUE]...\n"
                 "                       reads the attribute (without --attribute: each attribute\n"
                 "                       of the group) of the row the keys name, one line each\n"
                 "  event --component ID [--severity MASK] [--language LANG] ROW...\n"
                 "                       delivers an event of the component; ROW is\n"
                 "                       --row GROUP CLASS [--key ID=VALUE]... [--value ID=VALUE]...\n"
                 "                       Severity bits: 1 monitor, 2 information, 4 OK,\n"
                 "                       8 non-critical, 16 critical, 32 non-recoverable\n"
                 "                       (default 2).\n"
                 "  notice --address ADDR --id N [--rpc TEXT] [--transport TEXT] [--expired]\n"
                 "                       delivers a subscription notice for that subscriber\n"
                 "                       (about to expire, or expired with --expired); RPC text\n"
                 "                       default \"DCE RPC\", transport default \"ncacn_ip_tcp\"\n"
                 "  --help               this text\n\n"
                 "VALUE: i:N (integer), c:N (counter), g:N (gauge), C:N (64-bit counter),\n"
                 "I:N (64-bit integer), s:TEXT (display string), o:TEXT (octet string),\n"
                 "d:yyyymmddhhmmss.uuuuuu+ooo (date).\n"
                 "Exit status: 0 done, 1 the SP refused (its status is printed), 2 bad usage,\n"
                 "3 no SP answers.\n",
                 socket.c_str());
}

bool number(const std::string& text, unsigned long long& out) {
    // For an empty string strtoull would stop at the terminating NUL, and the test below would
    // take it as a valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8.
    out = std::strtoull(text.c_str(), &end, 0);
    return *end == '\0' && errno == 0;
}

// ID=T:V as an attribute value.
bool parseValue(const std::string& text, DmiAttributeData& out) {
    // For "3=i:42" eq is 1, the type letter is at 2, the colon at 3 and the value starts at 4.
    // Only the first '=' splits the text, so a string value may hold more of them. The size test
    // runs before text[eq + 2] is read; "3=s:" passes it and gives an empty string.
    const auto eq = text.find('=');
    unsigned long long id = 0;
    if (eq == std::string::npos || eq + 2 >= text.size() || text[eq + 2] != ':' ||
        !number(text.substr(0, eq), id) || id > 0xFFFFFFFFull)
        return false;
    out.id = static_cast<DmiId>(id);
    const char kind = text[eq + 1];
    const std::string v = text.substr(eq + 3);
    unsigned long long n = 0;
    DmiDataUnion& u = out.data;
    switch (kind) {
    case 'i':
    case 'c':
    case 'g':
        // The limit is the unsigned 32-bit range for all three types, so i:4294967295 is accepted
        // and stored as -1.
        if (!number(v, n) || n > 0xFFFFFFFFull) return false;
        u.type = kind == 'i' ? DMI_DATATYPE_INTEGER : kind == 'c' ? DMI_DATATYPE_COUNTER : DMI_DATATYPE_GAUGE;
        if (kind == 'i')
            u.value.integer = static_cast<std::int32_t>(n);
        else
            u.value.counter = static_cast<std::uint32_t>(n);
        return true;
    case 'C':
    case 'I':
        if (!number(v, n)) return false;
        u.type = kind == 'C' ? DMI_DATATYPE_COUNTER64 : DMI_DATATYPE_INTEGER64;
        // Both 64-bit types are stored through the unsigned member; u.type tells the reader how to
        // take the bits.
        u.value.counter64 = n;
        return true;
    case 's':
        u.type = DMI_DATATYPE_DISPLAYSTRING;
        u.value.str = mem::makeStringFromText(v);
        return u.value.str != nullptr;
    case 'o':
        u.type = DMI_DATATYPE_OCTETSTRING;
        u.value.octetstring = mem::makeString(v.data(), static_cast<std::uint32_t>(v.size()));
        return u.value.octetstring != nullptr;
    case 'd': {
        // A date in the usage text's form has 25 characters, so the last 3 of the 28 bytes stay
        // zero. Shorter text is padded the same way and its layout is not checked; only text over
        // 28 bytes is refused.
        if (v.size() > 28) return false;
        char bytes[28] = {};
        std::memcpy(bytes, v.data(), v.size());
        u.type = DMI_DATATYPE_DATE;
        u.value.date = mem::makeDate(bytes);
        return u.value.date != nullptr;
    }
    default: return false;
    }
}

// Builds a list from ID=T:V texts, or null when there are none, which is not an error. ok goes in
// and out: a false from an earlier call keeps the loop from running, and the first bad text ends
// it. The list is returned even then, so that the caller can free it along with the row it belongs
// to.
DmiAttributeValues* valuesOf(const std::vector<std::string>& texts, bool& ok) {
    if (texts.empty()) return nullptr;
    auto* l = mem::allocArray<DmiAttributeValues>(1);
    if (l == nullptr) return nullptr;
    l->list = mem::allocArray<DmiAttributeData>(texts.size());
    l->count = static_cast<std::uint32_t>(texts.size());
    for (std::size_t i = 0; i < texts.size() && ok; ++i) ok = l->list != nullptr && parseValue(texts[i], l->list[i]);
    return l;
}

// One request to the SP; its status, or -1 when no SP answers.
long request(const std::string& socket, wire::Command command, const std::function<void(wire::Writer&)>& args,
             std::vector<std::uint8_t>& outputs) {
    // A socket whose folder another user may change is not the SP's own.
    std::string why;
    if (!dmi::privateSocketFolder(socket, why)) {
        std::fprintf(stderr, "dmictl: the socket is not used: %s\n", why.c_str());
        return -1;
    }
    dmi::net::Fd fd;
    if (dmi::net::connectUnix(socket, fd) != dmi::net::ConnectResult::Ok) return -1;
    auto exchange = [&fd](std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>& body) {
        std::uint8_t head[wire::kHeaderBytes];
        wire::FrameHeader h;
        if (!dmi::net::sendAll(fd.get(), frame.data(), frame.size()) ||
            !dmi::net::recvAll(fd.get(), head, sizeof head) || !wire::decodeHeader(head, h))
            return false;
        body.resize(h.length - 8);
        return dmi::net::recvAll(fd.get(), body.data(), body.size());
    };
    wire::Writer hello(wire::FrameKind::Hello, 0);
    hello.u32(wire::kProtocolVersion);
    hello.text("dmictl");
    std::vector<std::uint8_t> body;
    if (!exchange(hello.finish(), body) || body.size() < 4 || body[0] != 0) return -1;
    wire::Writer w(wire::FrameKind::Request, 1);
    w.u32(static_cast<std::uint32_t>(command));
    w.u32(0);
    args(w);
    if (!exchange(w.finish(), body)) return -1;
    wire::Reader r(body.data(), body.size());
    const std::uint32_t status = r.u32();
    if (r.failed()) return -1;
    outputs.assign(body.begin() + 4, body.end());
    return status;
}

// Turns the result of request into the exit status: -1 gives 3, 0 gives 0, and any other status,
// such as 0x10B, is printed in hex and gives 1.
int finish(long status) {
    if (status < 0) {
        std::fprintf(stderr, "dmictl: no Service Provider answers\n");
        return 3;
    }
    if (status != 0) {
        std::fprintf(stderr, "dmictl: the Service Provider answered status 0x%lX\n", status);
        return 1;
    }
    return 0;
}

int bad(const char* what) {
    std::fprintf(stderr, "dmictl: %s (see dmictl --help)\n", what);
    return 2;
}

// A string in double quotes, without its terminating NUL.
std::string quoted(const DmiString* s) {
    std::string t = s != nullptr && s->body != nullptr ? std::string(s->body, s->size) : "";
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return "\"" + t + "\"";
}

// An attribute value as a line shows it.
std::string valueText(const DmiDataUnion& u) {
    switch (u.type) {
    case DMI_DATATYPE_INTEGER: return std::to_string(u.value.integer);
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE: return std::to_string(u.value.counter);
    case DMI_DATATYPE_COUNTER64: return std::to_string(u.value.counter64);
    case DMI_DATATYPE_INTEGER64: return std::to_string(static_cast<long long>(u.value.integer64));
    case DMI_DATATYPE_DISPLAYSTRING: return quoted(u.value.str);
    case DMI_DATATYPE_OCTETSTRING: return quoted(u.value.octetstring);
    case DMI_DATATYPE_DATE: return u.value.date != nullptr ? std::string(u.value.date->bytes, 25) : "";
    default: return "(type " + std::to_string(u.type) + ")";
    }
}

// dmictl get: a management session on the SP of the socket reads the attributes and prints one
// line each, "ID NAME = VALUE"; the status of the first refusal ends it.
long getAttributes(const std::string& socket, DmiId comp, DmiId group, DmiId attribute, DmiAttributeValues* keys) {
    ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
    DmiHandle h = 0;
    DmiErrorStatus status = DmiRegister(&h);
    if (status != 0) return status >= DMIERR_RPC_COMM_FAILURE ? -1 : static_cast<long>(status);
    DmiAttributeList* attributes = nullptr;
    status = DmiListAttributes(h, attribute == 0 ? DMI_FIRST : DMI_UNIQUE, 0, 0, 0, comp, group, attribute,
                               &attributes);
    for (std::uint32_t k = 0; status == 0 && attributes != nullptr && k < attributes->count; ++k) {
        const DmiAttributeInfo& info = attributes->list[k];
        DmiDataUnion* value = nullptr;
        const DmiErrorStatus got = DmiGetAttribute(h, comp, group, info.id, keys, &value);
        const std::string name = quoted(info.name);
        if (got == 0 && value != nullptr) {
            std::printf("%u %s = %s\n", info.id, name.c_str(), valueText(*value).c_str());
        } else {
            std::printf("%u %s: status 0x%X\n", info.id, name.c_str(), got);
            if (attribute != 0) status = got;
        }
        ReleaseDmiDataUnion(value, 0);
    }
    ReleaseDmiAttributeList(attributes, 0);
    DmiUnregister(h);
    return status;
}

// A --row option with the --key and --value texts that follow it. They stay text until the whole
// command line has been read, so usage errors found in the option loop return before any DMI
// structure is allocated.
struct RowText {
    unsigned long long group = 0;
    std::string className;
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string socket = dmi::defaultSocketPath();
    std::size_t i = 0;
    if (args.empty()) return bad("no command");
    if (args[0] == "--help" || args[0] == "-h") {
        usage(stdout, socket);
        return 0;
    }
    if (args[0] == "--socket") {
        if (args.size() < 2) return bad("--socket needs a path");
        socket = args[1];
        i = 2;
    }
    if (i >= args.size()) return bad("no command");
    const std::string command = args[i++];
    std::vector<std::uint8_t> outputs;
    if (command == "--help") {
        usage(stdout, socket);
        return 0;
    }
    if (command == "list") {
        if (i != args.size()) return bad("list takes no options");
        const long s = request(socket, wire::Command::Describe, [](wire::Writer&) {}, outputs);
        if (s == 0) {
            wire::Reader r(outputs.data(), outputs.size());
            DmiStringList* lines = r.stringList();
            for (std::uint32_t k = 0; lines != nullptr && k < lines->count; ++k) {
                const DmiString* l = lines->list[k];
                std::string text = l != nullptr && l->body != nullptr ? std::string(l->body, l->size) : "";
                if (!text.empty() && text.back() == '\0') text.pop_back();
                std::printf("%s\n", text.c_str());
            }
            mem::freeStringList(lines);
        }
        return finish(s);
    }
    if (command == "get") {
        unsigned long long comp = 0, group = 0, attribute = 0;
        std::vector<std::string> keys;
        for (; i < args.size(); ++i) {
            const std::string& a = args[i];
            const bool more = i + 1 < args.size();
            unsigned long long* target = a == "--component" ? &comp : a == "--group" ? &group
                                       : a == "--attribute"  ? &attribute : nullptr;
            if (target != nullptr && more && number(args[i + 1], *target) && *target <= 0xFFFFFFFFull) {
                ++i;
            } else if (a == "--key" && more) {
                keys.push_back(args[++i]);
            } else {
                return bad(("unknown or incomplete option " + a).c_str());
            }
        }
        if (comp == 0 || group == 0) return bad("get needs --component and --group");
        bool ok = true;
        DmiAttributeValues* keyList = valuesOf(keys, ok);
        if (!ok) {
            mem::freeAttributeValues(keyList);
            return bad("bad --key (ID=T:V)");
        }
        const long s = getAttributes(socket, static_cast<DmiId>(comp), static_cast<DmiId>(group),
                                     static_cast<DmiId>(attribute), keyList);
        mem::freeAttributeValues(keyList);
        return finish(s);
    }
    if (command == "event") {
        unsigned long long comp = 0, severity = 2;
        bool haveComp = false;
        std::string language;
        std::vector<RowText> rows;
        for (; i < args.size(); ++i) {
            const std::string& a = args[i];
            const bool more = i + 1 < args.size();
            if (a == "--component" && more && number(args[i + 1], comp) && comp <= 0xFFFFFFFFull) {
                haveComp = true;
                ++i;
            } else if (a == "--severity" && more && number(args[i + 1], severity) && severity <= 0xFFFFFFFFull) {
                ++i;
            } else if (a == "--language" && more) {
                language = args[++i];
            } else if (a == "--row" && i + 2 < args.size()) {
                RowText row;
                if (!number(args[i + 1], row.group) || row.group > 0xFFFFFFFFull) return bad("bad group id");
                row.className = args[i + 2];
                rows.push_back(row);
                i += 2;
            } else if ((a == "--key" || a == "--value") && more && !rows.empty()) {
                (a == "--key" ? rows.back().keys : rows.back().values).push_back(args[++i]);
            } else {
                return bad(("unknown or incomplete option " + a).c_str());
            }
        }
        if (!haveComp) return bad("event needs --component");
        auto* multi = mem::allocArray<DmiMultiRowData>(1);
        if (multi == nullptr) return 1;
        multi->list = mem::allocArray<DmiRowData>(rows.size());
        multi->count = static_cast<std::uint32_t>(rows.size());
        bool ok = multi->list != nullptr;
        for (std::size_t k = 0; k < rows.size() && ok; ++k) {
            DmiRowData& r = multi->list[k];
            r.compId = static_cast<DmiId>(comp);
            r.groupId = static_cast<DmiId>(rows[k].group);
            r.className = mem::makeStringFromText(rows[k].className);
            r.keyList = valuesOf(rows[k].keys, ok);
            r.values = valuesOf(rows[k].values, ok);
        }
        if (!ok) {
            mem::freeMultiRowData(multi);
            return bad("bad --key or --value (ID=T:V)");
        }
        DmiString* lang = language.empty() ? nullptr : mem::makeStringFromText(language);
        const long s = request(socket, wire::Command::InjectEvent,
                               [&](wire::Writer& w) {
                                   w.u32(static_cast<std::uint32_t>(comp));
                                   w.u32(static_cast<std::uint32_t>(severity));
                                   w.string(lang);
                                   w.multiRowData(multi);
                               },
                               outputs);
        mem::freeString(lang);
        mem::freeMultiRowData(multi);
        return finish(s);
    }
    if (command == "notice") {
        std::string address, rpc = "DCE RPC", transport = "ncacn_ip_tcp";
        unsigned long long id = 0;
        bool haveId = false, expired = false;
        for (; i < args.size(); ++i) {
            const std::string& a = args[i];
            const bool more = i + 1 < args.size();
            if (a == "--address" && more) {
                address = args[++i];
            } else if (a == "--id" && more && number(args[i + 1], id) && id <= 0xFFFFFFFFull) {
                haveId = true;
                ++i;
            } else if (a == "--rpc" && more) {
                rpc = args[++i];
            } else if (a == "--transport" && more) {
                transport = args[++i];
            } else if (a == "--expired") {
                expired = true;
            } else {
                return bad(("unknown or incomplete option " + a).c_str());
            }
        }
        if (address.empty() || !haveId) return bad("notice needs --address and --id");
        bool ok = true;
        DmiRowData row{};
        row.compId = 1;
        row.groupId = 2;
        row.className = mem::makeStringFromText("DMTF|SP Indication Subscription|001");
        row.keyList = valuesOf({"1=s:" + rpc, "2=s:" + transport, "3=s:" + address, "4=i:" + std::to_string(id)}, ok);
        const long s = ok ? request(socket, wire::Command::InjectNotice,
                                    [&](wire::Writer& w) {
                                        w.u8(expired ? 1 : 0);
                                        w.rowDataPtr(&row);
                                    },
                                    outputs)
                          : 2;
        mem::clearRowData(row);
        return ok ? finish(s) : bad("bad notice");
    }
    return bad(("unknown command " + command).c_str());
}
