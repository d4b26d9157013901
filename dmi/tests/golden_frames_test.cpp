// The protocol's bytes, pinned: every frame kind (greeting and its answer, each command's request
// and reply, each indication, each instrumentation call and its answer) as the client library and
// the Service Provider write them today. One table of exchanges drives both sides:
// - against the real SP (the test component and an instrumented one), raw connections send each
//   golden request and must get the golden reply and indications back byte for byte;
// - against a scripted SP that answers with those golden replies, dmilink must send the golden
//   requests, and what it decodes, written again, must give the golden replies and indications.
// Request ids are the sender's choice and are not compared; nor is an event's time stamp.
#include "golden_frames.h"
#include "sp_fixture.h"

#include "dmi/dmistruct.h"
#include "dmi/wire.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace dmitest;
using dmi::wire::FrameKind;
using dmi::wire::Reader;
using dmi::wire::Writer;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Two lowercase digits for each byte, high half first: 0xab gives "ab". Frames are compared in
// this form so that a failure prints readable text.
std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t x : b) {
        out += digits[x >> 4];
        out += digits[x & 15];
    }
    return out;
}

// The reverse of hex(): "0a10" gives the bytes 0x0a and 0x10. A single digit left at the end is
// ignored, and text that is not hexadecimal makes stoi throw.
Bytes unhex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// A frame with its request id cleared (the sender's choice).
Bytes withoutId(Bytes frame) {
    // The id takes bytes 8 to 11. The second condition keeps shorter frames within bounds.
    for (std::size_t i = 8; i < 12 && i < frame.size(); ++i) frame[i] = 0;
    return frame;
}

// Finishes the frame and copies what follows the header, so the frame kind and id given to the
// Writer do not matter to the result.
Bytes payloadOf(Writer& w) {
    const auto& frame = w.finish();
    return Bytes(frame.begin() + dmi::wire::kHeaderBytes, frame.end());
}

// An event indication with its time stamp cleared: code, handle, sender, language, component,
// then the date's presence byte and 28 bytes.
Bytes withoutTimeStamp(Bytes frame) {
    Reader r(frame.data() + dmi::wire::kHeaderBytes, frame.size() - dmi::wire::kHeaderBytes);
    // Only code 1 is an event with a time stamp; other indications come back unchanged.
    if (r.u32() != 1) return frame;
    r.u32();
    // The strings are read only to move past them, since their lengths vary, and each one read has
    // to be released.
    for (int i = 0; i < 4; ++i) ReleaseDmiString(r.string(), 0);  // the sender's three strings, the language
    r.u32();
    // What has been read ends at the size minus the remaining bytes, and the 1 skips the presence
    // byte. With 100 bytes and 40 remaining, that byte is at 60 and the stamp fills 61 to 88.
    const std::size_t at = frame.size() - r.remaining() + 1;
    for (std::size_t i = at; i < at + 28 && i < frame.size(); ++i) frame[i] = 0;
    return frame;
}

// ------------------------------------------------------------------ the exchanges

DmiFileDataList* mifFiles(const char* text) {
    // A list with one MIF text, which the caller releases.
    DmiFileDataList* l = NewDmiFileDataList(1, 0, nullptr);
    l->list[0].fileType = DMI_MIF_FILE_DATA;
    l->list[0].fileData = NewDmiStringFromText(text, 0, nullptr);
    return l;
}

const char* const kBoard =
    "Language = \"en|US|iso8859-1\"\nStart Component\nName = \"Board\"\nStart Group\nName = \"ComponentID\"\n"
    "Class = \"DMTF|ComponentID|001\"\nId = 1\nStart Attribute\nName = \"Manufacturer\"\nId = 1\n"
    "Type = String(8)\nValue = \"B\"\nEnd Attribute\nEnd Group\nEnd Component\n";
// Serves two exchanges: AddLanguage uses it for its German language, AddGroup for the group it
// describes.
const char* const kExtra =
    "Language = \"de|DE|iso8859-1\"\nStart Component\nName = \"Board\"\nStart Group\nName = \"Extra\"\n"
    "Class = \"X|Extra|001\"\nId = 5\nKey = 1\nStart Attribute\nName = \"K\"\nId = 1\nType = Integer\nValue = 1\n"
    "End Attribute\nEnd Group\nEnd Component\n";

DmiString* text(const char* t) { return NewDmiStringFromText(t, 0, nullptr); }

// The list normally goes straight into a row request and is released with it.
DmiAttributeIds* ids(std::initializer_list<DmiId> list) {
    DmiAttributeIds* l = DteAllocAttributeIds(static_cast<std::uint32_t>(list.size()));
    std::uint32_t i = 0;
    for (DmiId id : list) l->list[i++] = id;
    return l;
}

// The status and outputs of a call, written as the SP writes a reply.
struct Outputs {
    // The kind and id are placeholders, as bytes() keeps the payload alone.
    Writer w{FrameKind::Reply, 0};
    // The status comes first in a reply, so it is written on construction; outputs follow in the
    // order of the reply.
    explicit Outputs(DmiErrorStatus s) { w.u32(s); }
    // Finishes the writer, so it must be called after the last output has been written.
    Bytes bytes() { return payloadOf(w); }
};

// A call with one output: its status and that output, written as the SP writes them.
template <typename T>
Bytes oneOutput(const std::function<DmiErrorStatus(T**)>& call, void (Writer::*write)(const T*),
                DmiErrorStatus (*release)(T*, MemoryContext)) {
    T* out = nullptr;
    // The call runs here, before out is written below. On a failure out is written as the call
    // left it, so the bytes of error replies are compared as well.
    Outputs o(call(&out));
    (o.w.*write)(out);
    // Released after its bytes have been written.
    release(out, 0);
    return o.bytes();
}

using Call = std::function<Bytes(DmiHandle)>;

// One step of the session. Control commands have no call and are skipped in the test of dmilink.
struct Exchange {
    // The key under which golden::find() looks up the request and reply.
    const char* name;
    Call call;                         // through dmilink; null for the control commands
    std::function<Bytes()> request;    // the control commands' requests, written by hand
};

// Writes the command and a zero word, then lets args add the rest, and clears the id so that the
// result compares with other frames.
Bytes controlRequest(dmi::wire::Command command, const std::function<void(Writer&)>& args) {
    Writer w(FrameKind::Request, 0);
    w.u32(static_cast<std::uint32_t>(command));
    w.u32(0);
    args(w);
    return withoutId(w.finish());
}

// Takes over keys and values and makes the class name itself; clearRow() or the release of a
// surrounding list frees all three.
DmiRowData row(DmiId group, DmiAttributeValues* keys, DmiAttributeValues* values) {
    DmiRowData r{};
    r.compId = kTestComp;
    r.groupId = group;
    r.className = text("TEST|Table|001");
    r.keyList = keys;
    r.values = values;
    return r;
}

void clearRow(DmiRowData& r) {
    ReleaseDmiString(r.className, 0);
    DteFreeAttributeValues(r.keyList, 1);
    DteFreeAttributeValues(r.values, 1);
    // Emptied so that no freed pointer stays in the row.
    r = DmiRowData{};
}

// The unions are copied with their pointers, so a text in x or y belongs to the list from now on
// and is freed with it. The caller must not release it separately.
DmiAttributeValues* values2(DmiId a, DmiDataUnion x, DmiId b, DmiDataUnion y) {
    DmiAttributeValues* v = DteAllocAttributeValues(2);
    v->list[0] = DmiAttributeData{a, x};
    v->list[1] = DmiAttributeData{b, y};
    return v;
}

// DmiAddComponent of a MIF text: the new id and the error texts.
Bytes addComponent(DmiHandle h, const char* mif) {
    DmiFileDataList* f = mifFiles(mif);
    // Stays 0 unless the call sets it. It is written in both cases, because a refused component's
    // reply has the id's place too.
    DmiId id = 0;
    DmiStringList* e = nullptr;
    Outputs o(DmiAddComponent(h, f, &id, &e));
    o.w.u32(id);
    o.w.stringList(e);
    ReleaseDmiStringList(e, 0);
    ReleaseDmiFileDataList(f, 0);
    return o.bytes();
}

// DmiGetAttribute of one attribute of the test component's keyless group.
Exchange getAttribute(const char* name, DmiId attr) {
    // attr is captured by value because the function object outlives this call in the exchange
    // table.
    return {name, [attr](DmiHandle h) {
                return oneOutput<DmiDataUnion>(
                    [&](DmiDataUnion** out) { return DmiGetAttribute(h, kTestComp, kSettings, attr, nullptr, out); },
                    &Writer::unionPtr, ReleaseDmiDataUnion);
            },
            nullptr};
}

// The order is a script, since one session with the real SP runs it from top to bottom. SetConfig
// comes before GetConfig, AddRow before DeleteRow, AddComponent before the commands on component
// 3, and Unregister last. Inserting or moving an entry can change the replies and indications of
// those behind it.
const std::vector<Exchange>& exchanges() {
    static const std::vector<Exchange> all = {
        {"GetVersion", [](DmiHandle h) {
             DmiString *spec = nullptr, *desc = nullptr;
             DmiFileTypeList* types = nullptr;
             Outputs o(DmiGetVersion(h, &spec, &desc, &types));
             o.w.string(spec);
             o.w.string(desc);
             o.w.fileTypeList(types);
             ReleaseDmiString(spec, 0);
             ReleaseDmiString(desc, 0);
             ReleaseDmiFileTypeList(types, 0);
             return o.bytes();
         }, nullptr},
        {"SetConfig", [](DmiHandle h) {
             // The language set here is what the next exchange reads back.
             DmiString* l = text("de|DE|iso8859-1");
             Outputs o(DmiSetConfig(h, l));
             ReleaseDmiString(l, 0);
             return o.bytes();
         }, nullptr},
        {"GetConfig", [](DmiHandle h) {
             return oneOutput<DmiString>([&](DmiString** out) { return DmiGetConfig(h, out); }, &Writer::string, ReleaseDmiString);
         }, nullptr},
        {"ListComponents", [](DmiHandle h) {
             return oneOutput<DmiComponentList>([&](DmiComponentList** out) { return DmiListComponents(h, DMI_FIRST, 0, 1, 1, 0, out); }, &Writer::componentList, ReleaseDmiComponentList);
         }, nullptr},
        {"ListComponentsByClass", [](DmiHandle h) {
             DmiString* c = text("TEST|Table|001");
             DmiAttributeValues* k = intKey(2);
             // Class name and key are only lent to the call, so the bytes are kept in b until both
             // have been freed.
             Bytes b = oneOutput<DmiComponentList>(
                 [&](DmiComponentList** out) { return DmiListComponentsByClass(h, DMI_NEXT, 5, 0, 1, 1, c, k, out); },
                 &Writer::componentList, ReleaseDmiComponentList);
             ReleaseDmiString(c, 0);
             DteFreeAttributeValues(k, 1);
             return b;
         }, nullptr},
        {"ListLanguages", [](DmiHandle h) {
             return oneOutput<DmiStringList>([&](DmiStringList** out) { return DmiListLanguages(h, 0, kTestComp, out); }, &Writer::stringList, ReleaseDmiStringList);
         }, nullptr},
        {"ListClassNames", [](DmiHandle h) {
             return oneOutput<DmiClassNameList>([&](DmiClassNameList** out) { return DmiListClassNames(h, 2, kTestComp, out); }, &Writer::classNameList, ReleaseDmiClassNameList);
         }, nullptr},
        {"ListGroups", [](DmiHandle h) {
             return oneOutput<DmiGroupList>([&](DmiGroupList** out) { return DmiListGroups(h, DMI_FIRST, 0, 1, 1, kTestComp, 0, out); }, &Writer::groupList, ReleaseDmiGroupList);
         }, nullptr},
        {"ListAttributes", [](DmiHandle h) {
             return oneOutput<DmiAttributeList>([&](DmiAttributeList** out) { return DmiListAttributes(h, DMI_FIRST, 0, 1, 1, kTestComp, kSettings, 0, out); }, &Writer::attributeList, ReleaseDmiAttributeList);
         }, nullptr},
        {"ListAttributesMissingGroup", [](DmiHandle h) {
             // Group 99 does not exist, so this fixes the bytes of a failed list command.
             return oneOutput<DmiAttributeList>([&](DmiAttributeList** out) { return DmiListAttributes(h, DMI_UNIQUE, 1, 0, 0, kTestComp, 99, 1, out); }, &Writer::attributeList, ReleaseDmiAttributeList);
         }, nullptr},
        getAttribute("GetAttributeCounter", 1),
        getAttribute("GetAttributeInteger", 2),
        getAttribute("GetAttributeString", 3),
        getAttribute("GetAttributeWriteOnly", 4),
        getAttribute("GetAttributeDate", 6),
        getAttribute("GetAttributeCounter64", 7),
        getAttribute("GetAttributeOctets", 8),
        {"GetAttributeKeyed", [](DmiHandle h) {
             DmiAttributeValues* k = intKey(2);
             Bytes b = oneOutput<DmiDataUnion>([&](DmiDataUnion** out) { return DmiGetAttribute(h, kTestComp, kTable, 2, k, out); },
                                               &Writer::unionPtr, ReleaseDmiDataUnion);
             DteFreeAttributeValues(k, 1);
             return b;
         }, nullptr},
        {"GetMultiple", [](DmiHandle h) {
             DmiMultiRowRequest* r = NewDmiMultiRowRequest(2, 0, nullptr);
             // The first request names attributes 2 and 3 of the row with key 1; the second asks
             // for the first row of another table, without keys and without a choice of
             // attributes. Releasing the request frees keys and ids.
             r->list[0] = DmiRowRequest{kTestComp, kTable, DMI_UNIQUE, intKey(1), ids({2, 3})};
             r->list[1] = DmiRowRequest{kTestComp, kPairs, DMI_FIRST, nullptr, nullptr};
             DmiMultiRowData* d = nullptr;
             Outputs o(DmiGetMultiple(h, r, &d));
             o.w.multiRowData(d);
             ReleaseDmiMultiRowData(d, 0);
             ReleaseDmiMultiRowRequest(r, 0);
             return o.bytes();
         }, nullptr},
        {"SetAttribute", [](DmiHandle h) {
             // The union lives on the stack and only its text is allocated, so the text is
             // released by itself.
             DmiDataUnion v = textValue("renamed");
             DmiAttributeValues* k = intKey(3);
             Outputs o(DmiSetAttribute(h, kTestComp, kTable, 2, k, DMI_SET, &v));
             ReleaseDmiString(v.value.str, 0);
             DteFreeAttributeValues(k, 1);
             return o.bytes();
         }, nullptr},
        {"SetMultiple", [](DmiHandle h) {
             DmiMultiRowData* d = DteAllocMultiRowData(1);
             DmiDataUnion g{};
             g.type = DMI_DATATYPE_GAUGE;
             g.value.gauge = 77;
             // The row and all it holds now belong to d and are freed with it.
             d->list[0] = row(kTable, intKey(2), values2(2, textValue("zwei"), 3, g));
             Outputs o(DmiSetMultiple(h, DMI_SET, d));
             DteFreeMultiRowData(d, 1);
             return o.bytes();
         }, nullptr},
        {"AddRow", [](DmiHandle h) {
             DmiDataUnion g{};
             g.type = DMI_DATATYPE_GAUGE;
             g.value.gauge = 40;
             // Row 4 is added here and deleted by the next exchange, so the table has its old rows
             // again afterwards.
             DmiRowData r = row(kTable, intKey(4), values2(2, textValue("four"), 3, g));
             Outputs o(DmiAddRow(h, &r));
             clearRow(r);
             return o.bytes();
         }, nullptr},
        {"DeleteRow", [](DmiHandle h) {
             // The key alone identifies the row to delete; no values are sent.
             DmiRowData r = row(kTable, intKey(4), nullptr);
             Outputs o(DmiDeleteRow(h, &r));
             clearRow(r);
             return o.bytes();
         }, nullptr},
        {"AddComponent", [](DmiHandle h) { return addComponent(h, kBoard); }, nullptr},
        {"AddComponentRefused", [](DmiHandle h) { return addComponent(h, "Start Component\nName = 7\nEnd Component\n"); },
         nullptr},
        {"AddLanguage", [](DmiHandle h) {
             // The component's id 3 is written out in this and the following exchanges, because
             // they pass no results to each other.
             DmiFileDataList* f = mifFiles(kExtra);
             DmiStringList* e = nullptr;
             Outputs o(DmiAddLanguage(h, f, 3, &e));
             o.w.stringList(e);
             ReleaseDmiStringList(e, 0);
             ReleaseDmiFileDataList(f, 0);
             return o.bytes();
         }, nullptr},
        {"AddGroup", [](DmiHandle h) {
             DmiFileDataList* f = mifFiles(kExtra);
             DmiId id = 0;
             DmiStringList* e = nullptr;
             Outputs o(DmiAddGroup(h, f, 3, &id, &e));
             o.w.u32(id);
             o.w.stringList(e);
             ReleaseDmiStringList(e, 0);
             ReleaseDmiFileDataList(f, 0);
             return o.bytes();
         }, nullptr},
        {"DeleteGroup", [](DmiHandle h) { return Outputs(DmiDeleteGroup(h, 3, 2)).bytes(); }, nullptr},
        {"DeleteLanguage", [](DmiHandle h) {
             DmiString* l = text("de|DE|iso8859-1");
             Outputs o(DmiDeleteLanguage(h, l, 3));
             ReleaseDmiString(l, 0);
             return o.bytes();
         }, nullptr},
        {"DeleteComponent", [](DmiHandle h) { return Outputs(DmiDeleteComponent(h, 3)).bytes(); }, nullptr},
        {"InjectEvent", nullptr, [] {
             return controlRequest(dmi::wire::Command::InjectEvent, [](Writer& w) {
                 DmiDataUnion v = textValue("hot");
                 // The text in v moves into the row, so clearRow() frees it and v needs no release
                 // of its own.
                 DmiRowData r = row(kTable, intKey(1), values2(2, v, 3, intValue(9)));
                 // A list of one that points at the row on the stack; it owns nothing.
                 DmiMultiRowData rows{1, &r};
                 DmiString* l = text("en|US|iso8859-1");
                 w.u32(kTestComp);
                 w.u32(0x10);
                 w.string(l);
                 w.multiRowData(&rows);
                 ReleaseDmiString(l, 0);
                 clearRow(r);
             });
         }},
        {"InjectNotice", nullptr, [] {
             return controlRequest(dmi::wire::Command::InjectNotice, [](Writer& w) {
                 DmiRowData r = row(2, values2(3, textValue("somewhere"), 4, intValue(9)), nullptr);
                 w.u8(1);
                 w.rowDataPtr(&r);
                 clearRow(r);
             });
         }},
        {"Describe", nullptr, [] { return controlRequest(dmi::wire::Command::Describe, [](Writer&) {}); }},
        {"Unregister", [](DmiHandle h) { return Outputs(DmiUnregister(h)).bytes(); }, nullptr},
    };
    return all;
}

// ------------------------------------------------------------------ against the real SP

// Frames the SP sends on a raw connection until the reply; indications on the way are kept.
bool readUntilReply(int fd, std::vector<std::string>& indications, Bytes& reply) {
    // Any frame that is not an indication counts as the reply, which fits the answer to the
    // greeting as well. The reply keeps its id, and callers clear it. False means that the
    // connection gave no further frame.
    for (;;) {
        Bytes frame;
        if (!readFrame(fd, frame)) return false;
        if (kindOf(frame) != FrameKind::Indication) {
            reply = frame;
            return true;
        }
        indications.push_back(hex(withoutTimeStamp(frame)));
    }
}

// Indications still on their way after the last reply.
void readLateIndications(int fd, std::vector<std::string>& indications, std::size_t expected) {
    // Each receive waits at most 5 seconds. If too few indications come, the loop ends and the
    // comparison in the test fails instead of hanging.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (Bytes frame; indications.size() < expected && readFrame(fd, frame);)
        indications.push_back(hex(withoutTimeStamp(frame)));
}

TEST_F(SpTest, TheSpAnswersEveryGoldenRequestWithItsGoldenReplyAndIndications) {
    const int fd = rawConnect(socket_, false);
    ASSERT_GE(fd, 0);
    // The greeting has to be answered before the first command is sent.
    ASSERT_TRUE(rawSend(fd, unhex(golden::kHello)));
    std::vector<std::string> indications;
    Bytes reply;
    ASSERT_TRUE(readUntilReply(fd, indications, reply));
    EXPECT_EQ(hex(reply), golden::kHelloReply);
    ASSERT_TRUE(rawSend(fd, unhex(golden::kRegisterRequest)));
    ASSERT_TRUE(readUntilReply(fd, indications, reply));
    // From here on ids are cleared before comparing; the greeting's answer above is compared with
    // its id.
    EXPECT_EQ(hex(withoutId(reply)), golden::kRegisterReply);
    // Each reply is awaited before the next request goes out, since later replies depend on what
    // the earlier commands changed.
    for (const Exchange& x : exchanges()) {
        const golden::Frames* g = golden::find(x.name);
        // An exchange added without golden frames stops the test with its name.
        ASSERT_NE(g, nullptr) << x.name;
        ASSERT_TRUE(rawSend(fd, unhex(g->request))) << x.name;
        ASSERT_TRUE(readUntilReply(fd, indications, reply)) << x.name;
        EXPECT_EQ(hex(withoutId(reply)), g->reply) << x.name;
    }
    readLateIndications(fd, indications, golden::indications().size());
    // Compared as one list, so the order of the indications counts as well as their bytes.
    EXPECT_EQ(indications, golden::indications());
    ::close(fd);
}

// ------------------------------------------------------------------ against a scripted SP


// The greeting's kind, id and protocol version; its length and subscriber address change from
// process to process.
Bytes greetingWords(const Bytes& hello) { return Bytes(hello.begin() + 4, hello.begin() + 16); }

// dmilink's side: a scripted SP on a socket of the test's own.
class GoldenFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
        // Made before a test registers, at the socket the variable has just been set to.
        sp_ = std::make_unique<ScriptedSp>(socket_);
    }
    // Declared first because the socket's path is built from it. Members are destroyed in reverse
    // order, so the scripted SP goes before its folder.
    TempDir dir_;
    std::string socket_ = dir_.path() + "/scripted.sock";
    std::unique_ptr<ScriptedSp> sp_;
};

TEST_F(GoldenFrames, DmilinkSendsTheGoldenRequestsAndDecodesTheGoldenReplies) {
    // The answer is set before the call, as DmiRegister does not return until it has a reply.
    sp_->answerWith(unhex(golden::kRegisterReply));
    DmiHandle h = 0;
    ASSERT_EQ(DmiRegister(&h), 0u);
    auto received = sp_->received();
    // The greeting and the register request, in this order.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(hex(greetingWords(received[0])), hex(greetingWords(unhex(golden::kHello))));
    EXPECT_EQ(hex(withoutId(received[1])), golden::kRegisterRequest);
    for (const Exchange& x : exchanges()) {
        if (!x.call) continue;
        const golden::Frames* g = golden::find(x.name);
        ASSERT_NE(g, nullptr) << x.name;
        const Bytes reply = unhex(g->reply);
        // Exactly one more frame may arrive during the call; a second one would show up in the
        // count.
        const std::size_t before = sp_->received().size();
        sp_->answerWith(reply);
        const Bytes decoded = x.call(h);
        received = sp_->received();
        ASSERT_EQ(received.size(), before + 1) << x.name;
        EXPECT_EQ(hex(withoutId(received.back())), g->request) << x.name;
        // The decoded outputs, written again, must equal the golden payload, so a field lost or
        // misread in decoding shows as a difference.
        EXPECT_EQ(hex(decoded), hex(Bytes(reply.begin() + dmi::wire::kHeaderBytes, reply.end()))) << x.name;
    }
}

// ------------------------------------------------------------------ indications into dmilink

// What each callback was given, written again in the layout of its indication.
struct Replayed {
    // Guards frames, which the callbacks fill while the test waits on cv.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> frames;
};
// The callbacks have no parameter for a context and find the test's record here. It is set before
// they are installed and cleared after delivery has stopped.
Replayed* replayed = nullptr;

// Writes the three fields that begin each indication. Returning w lets a callback chain its next
// field.
Writer& startIndication(Writer& w, std::uint32_t code, DmiUnsigned handle, const DmiNodeAddress* sender) {
    w.u32(code);
    w.u32(handle);
    w.nodeAddress(*sender);
    return w;
}

// Keeps the whole frame with its header, unlike payloadOf(). The callbacks give their Writer id 0,
// so that the frames can equal the golden ones.
void keep(Writer& w) {
    std::lock_guard lock(replayed->mutex);
    replayed->frames.push_back(hex(w.finish()));
    replayed->cv.notify_all();
}

// The golden event has its time stamp cleared already, so the date can be written just as it was
// delivered.
DmiErrorStatus onEvent(DmiUnsigned h, DmiNodeAddress* s, DmiString* language, DmiId comp, DmiDate* when,
                       DmiMultiRowData* rows) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, 1, h, s).string(language);
    w.u32(comp);
    w.date(when);
    w.multiRowData(rows);
    keep(w);
    return 0;
}
DmiErrorStatus onComponentAdded(DmiUnsigned h, DmiNodeAddress* s, DmiComponentInfo* info) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, 2, h, s).componentInfoPtr(info);
    keep(w);
    return 0;
}
DmiErrorStatus onComponentDeleted(DmiUnsigned h, DmiNodeAddress* s, DmiId comp) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, 3, h, s).u32(comp);
    keep(w);
    return 0;
}
// The two language indications differ in their code alone, 4 or 5. The callback is not told which
// one it serves, so the code is part of its type.
template <std::uint32_t kCode>
DmiErrorStatus onLanguage(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiString* language) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, kCode, h, s).u32(comp);
    w.string(language);
    keep(w);
    return 0;
}
DmiErrorStatus onGroupAdded(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiGroupInfo* info) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, 6, h, s).u32(comp);
    w.groupInfoPtr(info);
    keep(w);
    return 0;
}
DmiErrorStatus onGroupDeleted(DmiUnsigned h, DmiNodeAddress* s, DmiId comp, DmiId group) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, 7, h, s).u32(comp);
    w.u32(group);
    keep(w);
    return 0;
}
DmiErrorStatus onNotice(DmiUnsigned h, DmiNodeAddress* s, uint8_t expired, DmiRowData* row) {
    Writer w(FrameKind::Indication, 0);
    startIndication(w, 8, h, s).u8(expired);
    w.rowDataPtr(row);
    keep(w);
    return 0;
}

TEST_F(GoldenFrames, DmilinkDeliversTheGoldenIndicationsWhole) {
    sp_->answerWith(unhex(golden::kRegisterReply));
    Replayed seen;
    replayed = &seen;
    // Filled by position, in the order of the codes 1 to 8. The two onLanguage instances have the
    // same signature, so a swap would compile and show only in the frames.
    const DmiIndicationCallbacks table{onEvent,         onComponentAdded, onComponentDeleted, onLanguage<4>,
                                       onLanguage<5>,   onGroupAdded,     onGroupDeleted,     onNotice};
    // Callbacks and delivery are in place before the registration and the pushed frames, so that
    // none arrives without a receiver.
    ASSERT_EQ(SetIndicationCallbacks(&table, 0), 0u);
    ASSERT_EQ(StartIndicationDelivery(), 0u);
    DmiHandle h = 0;
    ASSERT_EQ(DmiRegister(&h), 0u);
    for (const std::string& frame : golden::indications()) sp_->push(unhex(frame));
    {
        std::unique_lock lock(seen.mutex);
        // Waits up to 10 seconds for the last frame. On a timeout the test goes on, and the final
        // comparison shows what is absent. The lock ends with this block, so a callback still in
        // keep() can finish before delivery is stopped.
        seen.cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.frames.size() >= golden::indications().size(); });
    }
    StopIndicationDelivery();
    SetIndicationCallbacks(nullptr, 0);
    replayed = nullptr;
    // Read without the lock, as delivery has stopped.
    EXPECT_EQ(seen.frames, golden::indications());
}

// ------------------------------------------------------------------ instrumentation calls

// The instrumented component of the calls: group 2 keyed by attribute 1 (Integer), attribute 2 a
// DisplayString of at most 32 bytes, both served by the instrumentation.
dmispd::Component instrumentedComponent() {
    // Built by hand with fixed ids, names and sizes, because they decide the bytes of the calls
    // compared below.
    dmispd::Component c;
    c.id = 3;
    c.name = "Instrumented";
    c.languages = {"en|US|iso8859-1"};
    dmispd::Group g;
    g.id = 2;
    g.name = "Ports";
    g.className = "TEST|Ports|001";
    g.keys = {1};
    for (DmiId id : {1u, 2u}) {
        dmispd::Attribute a;
        a.id = id;
        a.name = "A" + std::to_string(id);
        a.type = id == 1 ? DMI_DATATYPE_INTEGER : DMI_DATATYPE_DISPLAYSTRING;
        a.access = DMI_READ_WRITE;
        a.maxSize = id == 1 ? 4 : 32;
        // Neither attribute has a stored value, so what a get returns has to come from the
        // instrumentation.
        a.instrumented = true;
        g.attributes.push_back(a);
    }
    c.groups.push_back(g);
    return c;
}

// A call or answer frame with the request id of another frame.
Bytes withIdOf(Bytes frame, const Bytes& other) {
    // Copies bytes 8 to 11, the request id. Both frames must have at least 12 bytes.
    std::copy(other.begin() + 8, other.begin() + 12, frame.begin() + 8);
    return frame;
}

TEST_F(SpTest, InstrumentationCallsAndAnswersKeepTheirGoldenBytes) {
    sp_->service().withDatabase([](dmispd::Database& db) {
        db.insert(instrumentedComponent());
        return true;
    });
    // One connection plays the instrumentation and the other the client, so the test sees both
    // ends of each request.
    const int ci = rawConnect(socket_, false);
    const int getter = rawConnect(socket_, false);
    std::vector<std::string> indications;
    Bytes reply;
    // Both connections greet, but only the getter registers as a client; the other registers as
    // instrumentation.
    for (int fd : {ci, getter}) {
        ASSERT_TRUE(rawSend(fd, unhex(golden::kHello)));
        ASSERT_TRUE(readUntilReply(fd, indications, reply));
    }
    ASSERT_TRUE(rawSend(getter, unhex(golden::kRegisterRequest)));
    ASSERT_TRUE(readUntilReply(getter, indications, reply));
    ASSERT_TRUE(rawSend(ci, unhex(golden::kRegisterCiRequest)));
    ASSERT_TRUE(readUntilReply(ci, indications, reply));
    EXPECT_EQ(hex(withoutId(reply)), golden::kRegisterCiReply);
    for (const golden::CiExchange& x : golden::ciExchanges()) {
        // The getter's reply is not read yet: the SP first calls the instrumentation, and this
        // same thread has to answer. Waiting for the reply here would block for good.
        ASSERT_TRUE(rawSend(getter, unhex(x.request))) << x.name;
        for (const golden::CiCall& c : x.calls) {
            Bytes call;
            ASSERT_TRUE(readFrame(ci, call)) << x.name;
            EXPECT_EQ(hex(withoutId(call)), c.call) << x.name;
            // The answer carries the id the SP gave to this call, as the golden answer cannot know
            // it.
            ASSERT_TRUE(rawSend(ci, withIdOf(unhex(c.answer), call))) << x.name;
        }
        // Read once each expected call has been answered, which is what the SP needs for its
        // reply.
        ASSERT_TRUE(readUntilReply(getter, indications, reply)) << x.name;
        EXPECT_EQ(hex(withoutId(reply)), x.reply) << x.name;
    }
    ASSERT_TRUE(rawSend(ci, unhex(golden::kUnregisterCiRequest)));
    ASSERT_TRUE(readUntilReply(ci, indications, reply));
    EXPECT_EQ(hex(withoutId(reply)), golden::kUnregisterCiReply);
    ::close(ci);
    ::close(getter);
}

// The entry points write what they were given in the layout of the call (its code, then its
// arguments) and answer as the golden answers do: attribute 2 "ci-value", attribute 1 and every
// next key 6, every other call success.
std::vector<std::string>* ciSeen = nullptr;

// Stores the payload without the header, since an entry point does not learn the id of its call.
// The test reads the list after the last answer has arrived.
void keepCall(Writer& w) {
    const Bytes payload = payloadOf(w);
    ciSeen->push_back(hex(payload));
}

// The union is copied with its pointer, so a text in it belongs to the new data, which is handed
// on to the library.
DmiAttributeData* answerData(DmiId attr, DmiDataUnion value) {
    DmiAttributeData* d = NewDmiAttributeData(0, nullptr);
    d->id = attr;
    d->data = value;
    return d;
}

// Code 1 is get and 2 is get-next. Both have the same arguments and layout, so one template serves
// both and records which of them ran.
template <std::uint32_t kCode>
DmiErrorStatus ciGet(DmiId comp, DmiId group, DmiId attr, DmiString* language, DmiAttributeValues* keys,
                     DmiAttributeData** data) {
    Writer w(FrameKind::CiCall, 0);
    w.u32(kCode);
    w.u32(comp);
    w.u32(group);
    w.u32(attr);
    w.string(language);
    w.attributeValues(keys);
    keepCall(w);
    *data = answerData(attr, kCode == 1 && attr == 2 ? textValue("ci-value") : intValue(6));
    return 0;
}

// Serves reserve as code 3 and release as code 4. Their layout has no language, unlike that of get
// and set.
template <std::uint32_t kCode>
DmiErrorStatus ciMark(DmiId comp, DmiId group, DmiId attr, DmiAttributeValues* keys, DmiDataUnion* value) {
    Writer w(FrameKind::CiCall, 0);
    w.u32(kCode);
    w.u32(comp);
    w.u32(group);
    w.u32(attr);
    w.attributeValues(keys);
    w.unionPtr(value);
    keepCall(w);
    return 0;
}

// The language stands between the attribute and the keys, and the new value comes last.
DmiErrorStatus ciSet(DmiId comp, DmiId group, DmiId attr, DmiString* language, DmiAttributeValues* keys,
                     DmiDataUnion* value) {
    Writer w(FrameKind::CiCall, 0);
    w.u32(5);
    w.u32(comp);
    w.u32(group);
    w.u32(attr);
    w.string(language);
    w.attributeValues(keys);
    w.unionPtr(value);
    keepCall(w);
    return 0;
}

// Serves adding a row as code 6 and deleting one as code 7, with the row as the single argument.
template <std::uint32_t kCode>
DmiErrorStatus ciRow(DmiRowData* row) {
    Writer w(FrameKind::CiCall, 0);
    w.u32(kCode);
    w.rowDataPtr(row);
    keepCall(w);
    return 0;
}

TEST_F(GoldenFrames, DmilinkRunsTheGoldenInstrumentationCalls) {
    sp_->answerWith(unhex(golden::kRegisterCiReply));
    std::vector<std::string> seen;
    ciSeen = &seen;
    // Group 2 with attribute 0, which registers the whole group.
    DmiAccessData access{2, 0};
    DmiAccessDataList list{1, &access};
    // Filled by position; the template arguments must follow the same order, or a call would be
    // recorded under the wrong code.
    DmiRegisterInfo info{3, ciGet<1>, ciGet<2>, ciMark<3>, ciMark<4>, ciSet, ciRow<6>, ciRow<7>, &list};
    DmiHandle ciHandle = 0;
    ASSERT_EQ(DmiRegisterCi(&info, &ciHandle, nullptr), 0u);
    ASSERT_EQ(sp_->received().size(), 2u);
    EXPECT_EQ(hex(withoutId(sp_->received()[1])), golden::kRegisterCiRequest);
    std::vector<std::string> expected;
    for (const golden::CiExchange& x : golden::ciExchanges()) {
        for (const golden::CiCall& c : x.calls) {
            const std::size_t before = sp_->received().size();
            Bytes call = unhex(c.call);
            // The golden call's id is cleared, so its first byte is given a value that the answer
            // must bring back. With an id of 0 a forgotten one would go unnoticed.
            call[8] = 0x42;  // the SP's request id
            sp_->push(call);
            // The entry point runs on another thread, so the answer is awaited before the frames
            // are counted.
            sp_->waitFor(before + 1);
            ASSERT_EQ(sp_->received().size(), before + 1) << x.name;
            EXPECT_EQ(hex(withoutId(sp_->received().back())), c.answer) << x.name;
            EXPECT_EQ(sp_->received().back()[8], 0x42) << x.name;
            // Skips the header and the four bytes behind it, at two digits a byte, so that the
            // text starts with the call's code as in keepCall().
            expected.push_back(std::string(c.call).substr(2 * (dmi::wire::kHeaderBytes + 4)));
        }
    }
    EXPECT_EQ(seen, expected);
    // The answer is changed before the call that waits for it, as the scripted SP still holds the
    // one for the registration.
    sp_->answerWith(unhex(golden::kUnregisterCiReply));
    ASSERT_EQ(DmiUnregisterCi(ciHandle), 0u);
    EXPECT_EQ(hex(withoutId(sp_->received().back())), golden::kUnregisterCiRequest);
    // Cleared after unregistering, because the entry points write through it.
    ciSeen = nullptr;
}

}  // namespace
