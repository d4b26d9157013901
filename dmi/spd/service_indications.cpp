// Indications: the remote subscribers an indication goes to (the subscription and filter rows
// of component 1), subscription expiry, and the control commands that inject indications.
#include "alloc.h"
#include "service_support.h"
#include "dmispd/service.h"
#include "platform/paths.h"
#include "store/sqlite_store.h"
#include "values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace dmispd {

using dmi::wire::Reader;
using dmi::wire::Writer;

namespace {

// In a filter row's component cell this value matches indications from every component, so
// recipients skips the id comparison when it sees it.
constexpr std::uint32_t kAnyComponent = 0xFFFFFFFFu;

Result failed(DmiErrorStatus s) { return Result{s, false, false}; }
Result malformedArgs() { return Result{DMIERR_ILL_FORMED_COMMAND, false, true}; }

// The bytes a Writer wrote after the frame header.
std::vector<std::uint8_t> bodyOf(Writer& w) {
    const auto& frame = w.finish();
    return {frame.begin() + dmi::wire::kHeaderBytes, frame.end()};
}

// Yields "" for a missing value and for one without bytes. One trailing NUL is dropped, so text
// stored with its terminator compares equal to the same text stored without it.
std::string textValue(const std::optional<Value>& v) {
    if (!v || !v->bytes) return {};
    std::string t = *v->bytes;
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

std::uint32_t numberValue(const std::optional<Value>& v) {
    return v ? static_cast<std::uint32_t>(v->number) : 0;
}

// A date's yyyymmddhhmmss, or "" when it holds none.
std::string dateStamp(const std::optional<Value>& v) {
    // The first 14 characters are all digits once the loop has passed, so two non-empty results
    // can be ordered by plain string comparison. An all-zero stamp counts as no date, otherwise it
    // would sort before every real time and expire at once.
    if (!v || !v->date) return {};
    std::string s(v->date->data(), 14);
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    if (s == "00000000000000") return {};
    return s;
}

const Group* groupOfClass(const Component& c, const char* cls) {
    for (const auto& g : c.groups)
        if (g.className == cls) return &g;
    return nullptr;
}

// Returns a reference in every case: to the row's own cell, or to a shared empty value when the
// group lacks the attribute or the row is too short. A reference into a row is only good until
// that row is erased or its group's rows move.
const std::optional<Value>& cell(const Group& g, const Row& r, std::uint32_t attr) {
    static const std::optional<Value> none;
    const int at = attributeIndex(g, attr);
    return at < 0 || static_cast<std::size_t>(at) >= r.values.size() ? none : r.values[static_cast<std::size_t>(at)];
}

// Attributes 1 to 4 identify the subscriber in both the subscription and the filter group. That
// shared layout is what lets rows of the two groups be matched by comparing Subscriber values.
Subscriber subscriberOf(const Group& g, const Row& r) {
    return Subscriber{textValue(cell(g, r, 1)), textValue(cell(g, r, 2)), textValue(cell(g, r, 3)),
                      numberValue(cell(g, r, 4))};
}

using platform::equalsNoCase;

// A filter's class string: its '|'-separated fields each match when empty or equal.
bool classFilterMatches(const std::string& filter, const std::string& cls) {
    const auto want = classFields(filter);
    const auto have = classFields(cls);
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i].empty()) continue;
        // A filter field beyond the end of the class string fails unless it is empty, while extra
        // fields in the class string are ignored. Filter "A||3" matches "a|B|3" but not "A|B|2",
        // and filter "A|B" matches "A|B|3".
        if (i >= have.size() || !equalsNoCase(want[i], have[i])) return false;
    }
    return true;
}

// Writes one row in wire order: component, group, class name, the key list, then the list of
// present values. Each list is preceded by a byte 1 and its count.
void writeRow(Writer& w, std::uint32_t comp, const Group& g, const Row& r) {
    w.u32(comp);
    w.u32(g.id);
    w.text(g.className);
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(g.keys.size()));
    for (auto k : g.keys) {
        w.u32(k);
        const auto& v = cell(g, r, k);
        // A key whose cell is empty is still written, as a default value carrying the attribute's
        // type, because the key count has already been sent.
        Value empty;
        empty.type = g.attributes[static_cast<std::size_t>(attributeIndex(g, k))].type;
        writeValue(w, v ? *v : empty);
    }
    std::uint32_t n = 0;
    // The count goes out ahead of the pairs, so this loop and the one below must agree on which
    // cells are skipped. With cells {5, empty, 7} it is 2.
    for (const auto& v : r.values) n += v ? 1 : 0;
    w.u8(1);
    w.u32(n);
    for (std::size_t i = 0; i < g.attributes.size() && i < r.values.size(); ++i) {
        if (!r.values[i]) continue;
        w.u32(g.attributes[i].id);
        writeValue(w, *r.values[i]);
    }
}

// Component 1's subscription and filter groups; false when it has no subscription group.
bool subscriptionGroups(Database& db, Group*& subs, Group*& filters) {
    subs = filters = nullptr;
    Component* sp = db.component(1);
    if (sp == nullptr) return false;
    for (auto& g : sp->groups) {
        if (g.className == kSubscriptionClass) subs = &g;
        if (g.className == kFilterClass) filters = &g;
    }
    return subs != nullptr;
}

// Key for warned_ and failures_. The 0x1f separators keep neighbouring fields apart, so "ab" with
// "c" and "a" with "bc" give different keys.
std::string keyText(const Subscriber& s) {
    return s.rpc + '\x1f' + s.transport + '\x1f' + s.address + '\x1f' + std::to_string(s.id);
}

}  // namespace

// An indication with a target goes to that subscriber alone, with no lookup in the database.
// Otherwise a subscription qualifies when at least one of its filters accepts the indication, and
// a missing subscription or filter group means nobody receives it.
std::vector<Subscriber> Service::recipients(const Indication& ind) {
    if (ind.target) return {*ind.target};
    std::vector<Subscriber> out;
    std::shared_lock lock(dbMutex_);
    const Component* sp = db_.component(1);
    if (sp == nullptr) return out;
    const Group* subs = groupOfClass(*sp, kSubscriptionClass);
    const Group* filters = groupOfClass(*sp, kFilterClass);
    if (subs == nullptr || filters == nullptr) return out;
    for (const Row& row : subs->rows) {
        const Subscriber s = subscriberOf(*subs, row);
        for (const Row& f : filters->rows) {
            if (!(subscriberOf(*filters, f) == s)) continue;
            const std::uint32_t comp = numberValue(cell(*filters, f, 5));
            // Component id 0 in the indication passes whatever the filter names. A filter for
            // component 5 rejects an indication from 7 but accepts one from 0 or 5.
            if (comp != kAnyComponent && ind.compId != 0 && comp != ind.compId) continue;
            // Class and severity are tested for events only; other codes need just a filter with a
            // suitable component.
            if (ind.code == IndicationCode::Event) {
                if (!classFilterMatches(textValue(cell(*filters, f, 6)), ind.className)) continue;
                // Severity is a bit mask: a filter value of 6 accepts severity 4 and rejects 8. An
                // indication with severity 0 skips the test.
                if (ind.severity != 0 && (numberValue(cell(*filters, f, 7)) & ind.severity) == 0) continue;
            }
            out.push_back(s);
            // One accepting filter is enough; going on would add the same subscription again for
            // each further match.
            break;
        }
    }
    return out;
}

std::size_t Service::sweepSubscriptions(const std::string& now) {
    std::size_t out = 0;
    const std::string stamp = now.substr(0, 14);
    ChangeLock lock(writeMutex_, dbMutex_);
    Group* subs = nullptr;
    Group* filters = nullptr;
    if (!subscriptionGroups(db_, subs, filters)) return out;
    std::unique_lock noticeLock(noticeMutex_);
    std::vector<Subscriber> ended;
    std::vector<Indication> endNotices;
    for (const Row& row : subs->rows) {
        const Subscriber s = subscriberOf(*subs, row);
        const std::string warn = dateStamp(cell(*subs, row, 5));
        const std::string expiry = dateStamp(cell(*subs, row, 6));
        const bool expired = !expiry.empty() && expiry <= stamp;
        const bool warning = !warn.empty() && warn <= stamp && warned_.find(keyText(s)) == warned_.end();
        if (!warning && !expired) continue;
        Indication n{IndicationCode::SubscriptionNotice, {}, 0, {}, 0, s};
        Writer w(dmi::wire::FrameKind::Indication, 0);
        w.u8(expired ? 1 : 0);
        w.u8(1);
        writeRow(w, 1, *subs, row);
        n.body = bodyOf(w);
        if (expired) {
            ended.push_back(s);
            endNotices.push_back(std::move(n));
        } else {
            announce(std::move(n));
            warned_[keyText(s)] = true;
            ++out;
        }
    }
    // An expired subscription ends with its filters once that is stored; until then it stays,
    // and a later sweep ends it.
    noticeLock.unlock();
    if (ended.empty() || !endSubscriptions(ended, lock)) return out;
    for (auto& n : endNotices) announce(std::move(n));
    return out + endNotices.size();
}

bool Service::endSubscriptions(const std::vector<Subscriber>& ended, ChangeLock& lock) {
    Group* subs = nullptr;
    Group* filters = nullptr;
    if (!subscriptionGroups(db_, subs, filters)) return true;
    auto endedRow = [&ended](const Group& g, const Row& r) {
        return std::find(ended.begin(), ended.end(), subscriberOf(g, r)) != ended.end();
    };
    const bool stored = store([&](StoreWrites& w) {
        for (Group* g : {subs, filters})
            for (const Row& r : g != nullptr ? g->rows : std::vector<Row>{})
                if (endedRow(*g, r)) w.eraseRow(r);
    });
    if (!stored) return false;  // logged; they stay, and a later sweep ends them
    lock.apply();
    for (Group* g : {subs, filters})
        if (g != nullptr) std::erase_if(g->rows, [&](const Row& r) { return endedRow(*g, r); });
    std::lock_guard noticeLock(noticeMutex_);
    for (const Subscriber& s : ended) {
        warned_.erase(keyText(s));
        failures_.erase(keyText(s));
    }
    return true;
}

// Clearing the count makes the threshold in deliveryFailed apply to failures in a row, not to a
// lifetime total.
void Service::deliverySucceeded(const Subscriber& subscriber) {
    std::lock_guard lock(noticeMutex_);
    failures_.erase(keyText(subscriber));
}

void Service::deliveryFailed(const Subscriber& subscriber) {
    ChangeLock lock(writeMutex_, dbMutex_);
    Group* subs = nullptr;
    Group* filters = nullptr;
    if (!subscriptionGroups(db_, subs, filters)) return;
    for (const Row& row : subs->rows) {
        if (!(subscriberOf(*subs, row) == subscriber)) continue;
        const std::uint32_t threshold = numberValue(cell(*subs, row, 7));
        std::uint32_t count = 0;
        {
            std::lock_guard noticeLock(noticeMutex_);
            count = ++failures_[keyText(subscriber)];
        }
        if (threshold != 0 && count >= threshold) endSubscriptions({subscriber}, lock);
        return;
    }
}

Indication Service::makeEvent(std::uint32_t compId, std::uint32_t severity, const DmiString* language,
                              const DmiMultiRowData* rows, const std::string& when) {
    Indication ind{IndicationCode::Event, {}, compId, {}, severity, std::nullopt};
    // The class name for filter matching comes from the first row only, so later rows of another
    // class do not affect who receives the event. Without rows it stays empty, and only filters
    // with all class fields empty match.
    if (rows != nullptr && rows->count > 0 && rows->list != nullptr) ind.className = textOf(rows->list[0].className);
    char stamp[28] = {};
    // Copies at most 28 bytes and leaves the rest zero, so a shorter time string is padded and a
    // longer one cut. The 25 characters from doInjectEvent end in three zero bytes.
    std::memcpy(stamp, when.data(), std::min<std::size_t>(when.size(), sizeof stamp));
    DmiDate date{};
    static_assert(sizeof date == sizeof stamp);
    std::memcpy(&date, stamp, sizeof stamp);
    Writer w(dmi::wire::FrameKind::Indication, 0);
    w.string(language);
    w.u32(compId);
    w.date(&date);
    w.multiRowData(rows);
    ind.body = bodyOf(w);
    return ind;
}

// Builds the same kind of notice as sweepSubscriptions, but from a row supplied by the caller and
// without touching the database.
Indication Service::makeNotice(bool expired, const DmiRowData& subscription) {
    Indication ind{IndicationCode::SubscriptionNotice, {}, 0, {}, 0, std::nullopt};
    const DmiAttributeValues* keys = subscription.keyList;
    if (keys != nullptr && keys->list != nullptr) {
        Subscriber s;
        bool any = false;
        for (std::uint32_t i = 0; i < keys->count; ++i) {
            const DmiAttributeData& k = keys->list[i];
            const Value v = fromUnion(k.data);
            const std::optional<Value> ov = v;
            if (k.id == 1) s.rpc = textValue(ov);
            if (k.id == 2) s.transport = textValue(ov);
            // Only the address key makes the notice targeted. Without it the target stays unset
            // and recipients falls back to the filter rows.
            if (k.id == 3) s.address = textValue(ov), any = true;
            if (k.id == 4) s.id = numberValue(ov);
        }
        if (any) ind.target = s;
    }
    Writer w(dmi::wire::FrameKind::Indication, 0);
    w.u8(expired ? 1 : 0);
    w.rowDataPtr(&subscription);
    ind.body = bodyOf(w);
    return ind;
}

Result Service::doInjectEvent(Reader& r) {
    const std::uint32_t comp = r.u32();
    const std::uint32_t severity = r.u32();
    DmiString* language = r.string();
    DmiMultiRowData* rows = r.multiRowData();
    const bool bad = r.failed() || !r.atEnd();
    Result res = failed(0);
    if (bad) {
        res = malformedArgs();
    } else {
        // An event names a component the SP holds.
        std::shared_lock lock(dbMutex_);
        if (db_.component(comp) == nullptr)
            res = failed(DMIERR_COMPONENT_NOT_FOUND);
        else
            announce(makeEvent(comp, severity, language, rows, support::nowAsDmiDate()));
    }
    dmi::mem::freeString(language);
    dmi::mem::freeMultiRowData(rows);
    return res;
}

Result Service::doInjectNotice(Reader& r) {
    const bool expired = r.u8() != 0;
    DmiRowData* row = r.rowDataPtr();
    const bool bad = r.failed() || !r.atEnd();
    Result res = failed(0);
    if (bad || row == nullptr)
        res = bad ? malformedArgs() : failed(DMIERR_ILL_FORMED_COMMAND);
    else
        announce(makeNotice(expired, *row));
    if (row != nullptr) {
        dmi::mem::clearRowData(*row);
        std::free(row);
    }
    return res;
}

Result Service::doDescribe(Reader& r, Writer& w) {
    if (r.failed() || !r.atEnd()) return malformedArgs();
    std::vector<std::string> lines;
    {
        std::shared_lock lock(dbMutex_);
        for (const auto& c : db_.components) {
            lines.push_back("component " + std::to_string(c.id) + " \"" + c.name + "\"");
            for (const auto& g : c.groups)
                lines.push_back("  group " + std::to_string(g.id) + " \"" + g.className + "\" rows " +
                                std::to_string(g.rows.size()));
        }
        if (const Component* sp = db_.component(1))
            if (const Group* subs = groupOfClass(*sp, kSubscriptionClass))
                for (const Row& row : subs->rows) {
                    const Subscriber s = subscriberOf(*subs, row);
                    lines.push_back("subscription " + std::to_string(s.id) + " " + s.rpc + " " + s.transport +
                                    " " + s.address);
                }
    }
    for (const auto& reg : ci_.list()) {
        std::string line = "instrumentation " + std::to_string(reg.id) + " component " +
                           std::to_string(reg.compId) + " client " + std::to_string(reg.client) + " access";
        for (const auto& [g, a] : reg.access) line += " " + std::to_string(g) + "/" + std::to_string(a);
        lines.push_back(std::move(line));
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(lines.size()));
    for (const auto& l : lines) w.text(l);
    return Result{0, true, false};
}

}  // namespace dmispd
