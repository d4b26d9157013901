#include "dmispd/service.h"

#include "alloc.h"
#include "loader.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "translations.h"
#include "values.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace dmispd {

using dmi::wire::Command;
namespace mem = dmi::mem;

namespace {

constexpr std::uint32_t kInvalidMarker = 0xbad0beefu;
constexpr std::size_t kMaxFileBytes = 8u << 20;

template <typename T, void (*F)(T*)>
struct Freer {
    void operator()(T* p) const { F(p); }
};
using OwnedValues = std::unique_ptr<DmiAttributeValues, Freer<DmiAttributeValues, mem::freeAttributeValues>>;
using OwnedString = std::unique_ptr<DmiString, Freer<DmiString, mem::freeString>>;
using OwnedFiles = std::unique_ptr<DmiFileDataList, Freer<DmiFileDataList, mem::freeFileDataList>>;
using OwnedRequest = std::unique_ptr<DmiMultiRowRequest, Freer<DmiMultiRowRequest, mem::freeMultiRowRequest>>;
using OwnedRows = std::unique_ptr<DmiMultiRowData, Freer<DmiMultiRowData, mem::freeMultiRowData>>;
void freeUnion(DmiDataUnion* u) { mem::freeUnion(u); }
using OwnedUnion = std::unique_ptr<DmiDataUnion, Freer<DmiDataUnion, freeUnion>>;
void freeRow(DmiRowData* r) {
    if (r == nullptr) return;
    mem::clearRowData(*r);
    std::free(r);
}
using OwnedRow = std::unique_ptr<DmiRowData, Freer<DmiRowData, freeRow>>;

Result fail(DmiErrorStatus s) { return Result{s, false, false}; }
Result ok(bool outputs = true) { return Result{0, outputs, false}; }
Result malformed() { return Result{DMIERR_ILL_FORMED_COMMAND, false, true}; }
// The request's arguments were read: anything left over, or a failed read, is malformed.
bool badArgs(const dmi::wire::Reader& r) { return r.failed() || !r.atEnd(); }

std::string nowAsDmiDate() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.000000+000", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool wellFormedLanguage(const std::string& l) {
    std::vector<std::string> parts(1);
    for (char c : l) {
        if (c == '|')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 3) return false;
    for (const auto& p : parts)
        if (p.empty()) return false;
    for (int i = 0; i < 2; ++i)
        for (char c : parts[i])
            if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    for (char c : parts[2])
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

using platform::equalsNoCase;

// A class name matches a group's class exactly, or by its first two fields when the given
// name leaves the version out ("DMTF|ComponentID|" or "DMTF|ComponentID").
bool classMatches(const std::string& wanted, const std::string& have, bool& exact) {
    exact = equalsNoCase(wanted, have);
    if (exact) return true;
    const auto w = classFields(wanted);
    const auto h = classFields(have);
    if (w.size() < 2 || h.size() < 2) return false;
    if (w.size() > 2 && !w[2].empty()) return false;
    return equalsNoCase(w[0], h[0]) && equalsNoCase(w[1], h[1]);
}

// The language a MIF text names in its Language statement, or "".
std::string languageOfMif(const std::string& text) {
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    for (std::size_t at = lower.find("language"); at != std::string::npos;
         at = lower.find("language", at + 1)) {
        const std::size_t lineStart = lower.rfind('\n', at);
        const std::size_t comment = lower.find("//", lineStart == std::string::npos ? 0 : lineStart);
        if (comment != std::string::npos && comment < at) continue;
        std::size_t p = at + 8;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || text[p] != '=') continue;
        ++p;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || text[p] != '"') continue;
        const std::size_t end = text.find('"', p + 1);
        if (end == std::string::npos) return {};
        return text.substr(p + 1, end - p - 1);
    }
    return {};
}

void writeErrors(dmi::wire::Writer& w, const std::vector<std::string>& errors) {
    if (errors.empty()) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(errors.size()));
    for (const auto& e : errors) w.text(e);
}

// Items of an ascending id list that a request mode selects: [begin, end) and the status
// (1 when maxCount cut the list short).
template <typename V>
DmiErrorStatus selectRange(const V& items, std::uint32_t mode, std::uint32_t id, std::uint32_t max,
                           DmiErrorStatus notFound, std::size_t& begin, std::size_t& end) {
    auto indexOf = [&](std::uint32_t want) -> long {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == want) return static_cast<long>(i);
        return -1;
    };
    begin = 0;
    end = items.size();
    switch (mode) {
    case DMI_UNIQUE: {
        const long at = indexOf(id);
        if (at < 0) return notFound;
        begin = static_cast<std::size_t>(at);
        end = begin + 1;
        return 0;
    }
    case DMI_FIRST: break;
    case DMI_NEXT: {
        const long at = indexOf(id);
        if (at < 0) return notFound;
        begin = static_cast<std::size_t>(at) + 1;
        break;
    }
    default: return DMIERR_ILL_FORMED_COMMAND;
    }
    if (max != 0 && end - begin > max) {
        end = begin + max;
        return DMIERR_NO_ERROR_MORE_DATA;
    }
    return 0;
}

// Indications whose body is ids, or a component id and a language.
Indication idsIndication(IndicationCode code, std::uint32_t compId, std::vector<std::uint32_t> ids) {
    Indication ind{code, {}, compId, {}, 0, std::nullopt};
    for (std::uint32_t v : ids)
        for (int i = 0; i < 4; ++i) ind.body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return ind;
}

Indication languageIndication(bool added, std::uint32_t compId, const std::string& language) {
    Indication ind{added ? IndicationCode::LanguageAdded : IndicationCode::LanguageDeleted, {}, compId,
                   {}, 0, std::nullopt};
    dmi::wire::Writer body(dmi::wire::FrameKind::Indication, 0);
    const std::size_t from = body.size();
    body.u32(compId);
    body.text(language);
    const auto& frame = body.finish();
    ind.body.assign(frame.begin() + static_cast<std::ptrdiff_t>(from), frame.end());
    return ind;
}

void writeAttributeInfo(dmi::wire::Writer& w, const Attribute& a, bool pragma, bool description) {
    w.u32(a.id);
    w.text(a.name);
    writeText(w, pragma ? a.pragma : std::nullopt);
    writeText(w, description ? a.description : std::nullopt);
    w.u32(a.storage);
    w.u32(a.access);
    w.u32(a.type);
    w.u32(a.maxSize);
    if (!a.hasEnum) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(a.enumeration.size()));
    for (const auto& e : a.enumeration) {
        w.text(e.name);
        w.u32(e.value);
    }
}

DmiErrorStatus valueAt(const Group& g, std::size_t row, std::size_t attr, const Value*& out) {
    const Attribute& a = g.attributes[attr];
    if (const DmiErrorStatus s = readable(a)) return s;
    const auto& v = g.rows[row].values[attr];
    if (v) {
        out = &*v;
        return 0;
    }
    return a.instrumented ? DMIERR_DIRECT_INTERFACE_NOT_REGISTERED : DMIERR_VALUE_UNKNOWN;
}

DmiErrorStatus checkSettable(const Attribute& a, const Value& v) {
    if (a.access == DMI_READ_ONLY) return DMIERR_ILLEGAL_TO_SET;
    if (a.access == DMI_UNSUPPORTED) return DMIERR_ATTRIBUTE_NOT_SUPPORTED;
    if (v.type != a.type) return DMIERR_ILLEGAL_TO_SET;
    if ((v.type == DMI_DATATYPE_OCTETSTRING || v.type == DMI_DATATYPE_DISPLAYSTRING) && !v.bytes)
        return DMIERR_ILLEGAL_TO_SET;
    if (v.type == DMI_DATATYPE_DATE && !v.date) return DMIERR_ILLEGAL_TO_SET;
    if (!inEnumeration(a, v)) return DMIERR_ENUM_ERROR;
    if (!fitsMaxSize(a, v)) return DMIERR_VALUE_EXCEEDS_MAXSIZE;
    return 0;
}

// A row's key list on the wire (null for keyless groups).
void writeRowKeys(dmi::wire::Writer& w, const Group& g, const Row& row) {
    if (g.keys.empty()) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(g.keys.size()));
    for (auto k : g.keys) {
        const auto at = static_cast<std::size_t>(attributeIndex(g, k));
        w.u32(k);
        const auto& v = row.values[at];
        if (v) {
            writeValue(w, *v);
        } else {
            Value empty;
            empty.type = g.attributes[at].type;
            writeValue(w, empty);
        }
    }
}

bool peerMayRead(const ClientInfo& c, const struct stat& st) {
    if (!c.hasPeer || c.uid == 0 || c.uid == ::geteuid()) return true;
    if (st.st_uid == c.uid) return (st.st_mode & S_IRUSR) != 0;
    if (st.st_gid == c.gid) return (st.st_mode & S_IRGRP) != 0;
    return (st.st_mode & S_IROTH) != 0;
}

}  // namespace

Service::Service(std::string dataDir, bool faultsEnabled)
    : dataDir_(std::move(dataDir)), faultsEnabled_(faultsEnabled) {}

Service::~Service() = default;

std::string Service::databasePath() const { return dataDir_ + "/spdb.bin"; }

bool Service::open(std::string& error) {
    ::mkdir(dataDir_.c_str(), 0700);
    const std::string work = dataDir_ + "/work";
    ::mkdir(work.c_str(), 0700);
    // Files of install runs that an earlier SP left behind, and an unfinished database write.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(work, ec))
        if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    ::unlink((databasePath() + ".new").c_str());
    std::unique_lock lock(dbMutex_);
    struct stat st{};
    if (::stat(databasePath().c_str(), &st) == 0) return loadDatabase(databasePath(), db_, error);
    db_ = Database{};
    db_.insert(builtinComponent(nowAsDmiDate()));
    return saveDatabase(db_, databasePath(), error);
}

void Service::announce(Indication indication) {
    std::lock_guard lock(announcedMutex_);
    announced_.push_back(std::move(indication));
    announcedCount_.store(announced_.size());
}

std::vector<Indication> Service::takeAnnounced() {
    std::vector<Indication> out;
    std::lock_guard lock(announcedMutex_);
    out.swap(announced_);
    announcedCount_.store(0);
    return out;
}

bool Service::persist() {
    std::string error;
    return saveDatabase(db_, databasePath(), error);
}

bool Service::withDatabase(const std::function<bool(Database&)>& change) {
    std::unique_lock lock(dbMutex_);
    return !change(db_) || persist();
}

void Service::dropClient(std::uint64_t clientId) {
    ci_.dropClient(clientId);
    std::lock_guard lock(sessionMutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.client == clientId)
            it = sessions_.erase(it);
        else
            ++it;
    }
}

bool Service::sessionOf(const ClientInfo& c, std::uint32_t h, Session* copy) {
    std::lock_guard lock(sessionMutex_);
    auto it = sessions_.find(h);
    if (it == sessions_.end() || it->second.client != c.id) return false;
    if (copy != nullptr) *copy = it->second;
    return true;
}

bool Service::applyFault(Command command, DmiErrorStatus& status) {
    std::uint32_t delay = 0;
    bool answer = false;
    {
        std::lock_guard lock(faultMutex_);
        auto it = faults_.find(static_cast<std::uint32_t>(command));
        if (it == faults_.end()) return false;
        delay = it->second.delayMs;
        if (it->second.count > 0) {
            --it->second.count;
            status = it->second.status;
            answer = status != 0;
            if (it->second.count == 0) faults_.erase(it);
        }
    }
    if (delay > 0) platform::pause(delay);
    return answer;
}

void Service::writeNullOutputs(Command command, dmi::wire::Writer& w) {
    switch (command) {
    case Command::Register: w.u32(0); break;
    case Command::GetVersion:
        w.u8(0);
        w.u8(0);
        w.u8(0);
        break;
    case Command::AddComponent:
    case Command::AddGroup:
        w.u32(0);
        w.u8(0);
        break;
    case Command::GetConfig:
    case Command::ListComponents:
    case Command::ListComponentsByClass:
    case Command::ListLanguages:
    case Command::ListClassNames:
    case Command::ListGroups:
    case Command::ListAttributes:
    case Command::AddLanguage:
    case Command::GetAttribute:
    case Command::GetMultiple:
    case Command::Describe: w.u8(0); break;
    case Command::RegisterCi:
        w.u32(0);
        w.u8(0);
        break;
    default: break;
    }
}

Result Service::handle(const ClientInfo& client, Command command, std::uint32_t h, Reader& r,
                       Writer& w) {
    if (command == Command::SetFault) return faultsEnabled_ ? doSetFault(r) : fail(DMIERR_ILLEGAL_COMMAND);
    if (faultsEnabled_) {
        DmiErrorStatus forced = 0;
        if (applyFault(command, forced)) return fail(forced);
    }
    if (command == Command::Register) return doRegister(client, r, w);
    if (command == Command::RegisterCi) return doRegisterCi(client, r, w);
    if (command == Command::UnregisterCi) return doUnregisterCi(client, r);
    if (command == Command::InjectEvent || command == Command::InjectNotice ||
        command == Command::Describe) {
        // The SP's own user (or root) on the local socket only.
        if (!client.local || (client.hasPeer && client.uid != 0 && client.uid != ::geteuid()))
            return fail(DMIERR_INSUFFICIENT_PRIVILEGES);
        if (command == Command::InjectEvent) return doInjectEvent(r);
        if (command == Command::InjectNotice) return doInjectNotice(r);
        return doDescribe(r, w);
    }
    switch (command) {
    case Command::Unregister:
    case Command::GetVersion:
    case Command::GetConfig:
    case Command::SetConfig:
    case Command::ListComponents:
    case Command::ListComponentsByClass:
    case Command::ListLanguages:
    case Command::ListClassNames:
    case Command::ListGroups:
    case Command::ListAttributes:
    case Command::AddComponent:
    case Command::AddLanguage:
    case Command::AddGroup:
    case Command::DeleteComponent:
    case Command::DeleteLanguage:
    case Command::DeleteGroup:
    case Command::AddRow:
    case Command::DeleteRow:
    case Command::GetAttribute:
    case Command::GetMultiple:
    case Command::SetAttribute:
    case Command::SetMultiple: break;
    default: return fail(DMIERR_ILLEGAL_COMMAND);
    }
    Session session;
    if (!sessionOf(client, h, &session)) return fail(DMIERR_ILLEGAL_HANDLE);
    switch (command) {
    case Command::Unregister: return doUnregister(h, r);
    case Command::GetVersion: return doGetVersion(r, w);
    case Command::GetConfig: return doGetConfig(h, r, w);
    case Command::SetConfig: return doSetConfig(h, r);
    case Command::ListComponents: return doListComponents(r, w, false);
    case Command::ListComponentsByClass: return doListComponents(r, w, true);
    case Command::ListLanguages: return doListLanguages(r, w);
    case Command::ListClassNames: return doListClassNames(r, w);
    case Command::ListGroups: return doListGroups(r, w);
    case Command::ListAttributes: return doListAttributes(r, w);
    case Command::AddComponent: return doAddComponent(client, r, w);
    case Command::AddLanguage: return doAddLanguage(client, r, w);
    case Command::AddGroup: return doAddGroup(client, r, w);
    case Command::DeleteComponent: return doDeleteComponent(r);
    case Command::DeleteLanguage: return doDeleteLanguage(r);
    case Command::DeleteGroup: return doDeleteGroup(r);
    case Command::AddRow: return doAddRow(r);
    case Command::DeleteRow: return doDeleteRow(r);
    case Command::GetAttribute: return doGetAttribute(r, w, session.language);
    case Command::GetMultiple: return doGetMultiple(r, w, session.language);
    case Command::SetAttribute: return doSetAttribute(r, session.language);
    case Command::SetMultiple: return doSetMultiple(r, session.language);
    default: return fail(DMIERR_ILLEGAL_COMMAND);
    }
}

// ------------------------------------------------------------------ sessions and configuration

Result Service::doRegister(const ClientInfo& c, Reader& r, Writer& w) {
    if (badArgs(r)) return malformed();
    std::uint32_t h = 0;
    {
        std::unique_lock lock(dbMutex_);
        do {
            h = db_.nextHandle++;
        } while (h == 0 || h == kInvalidMarker);
        if (!persist()) return fail(DMIERR_OUT_OF_MEMORY);
    }
    {
        std::lock_guard lock(sessionMutex_);
        sessions_[h] = Session{c.id, kDefaultLanguage};
    }
    w.u32(h);
    return ok();
}

Result Service::doUnregister(std::uint32_t h, Reader& r) {
    if (badArgs(r)) return malformed();
    std::lock_guard lock(sessionMutex_);
    sessions_.erase(h);
    return ok(false);
}

Result Service::doGetVersion(Reader& r, Writer& w) {
    if (badArgs(r)) return malformed();
    w.text("V2.0");
    w.text("Velt DMI Service Provider");
    w.u8(1);
    w.u32(2);
    w.u32(DMI_MIF_FILE_NAME);
    w.u32(DMI_MIF_FILE_DATA);
    return ok();
}

Result Service::doGetConfig(std::uint32_t h, Reader& r, Writer& w) {
    if (badArgs(r)) return malformed();
    std::lock_guard lock(sessionMutex_);
    auto it = sessions_.find(h);
    if (it == sessions_.end()) return fail(DMIERR_ILLEGAL_HANDLE);
    w.text(it->second.language);
    return ok();
}

Result Service::doSetConfig(std::uint32_t h, Reader& r) {
    OwnedString language(r.string());
    if (badArgs(r)) return malformed();
    if (!language || language->body == nullptr) return fail(DMIERR_ILLEGAL_TO_SET);
    const std::string text = textOf(language.get());
    if (!wellFormedLanguage(text)) return fail(DMIERR_ILLEGAL_TO_SET);
    std::lock_guard lock(sessionMutex_);
    auto it = sessions_.find(h);
    if (it == sessions_.end()) return fail(DMIERR_ILLEGAL_HANDLE);
    it->second.language = text;
    return ok(false);
}

// ------------------------------------------------------------------ lists

std::uint32_t Service::pageOf(std::uint32_t maxCount) const {
    const std::uint32_t page = listPageSize_.load();
    return page != 0 && (maxCount == 0 || maxCount > page) ? page : maxCount;
}

Result Service::doListComponents(Reader& r, Writer& w, bool byClass) {
    const std::uint32_t mode = r.u32();
    const std::uint32_t max = pageOf(r.u32());
    const bool pragma = r.u32() != 0;
    const bool description = r.u32() != 0;
    const std::uint32_t id = r.u32();
    OwnedString className(byClass ? r.string() : nullptr);
    OwnedValues keys(byClass ? r.attributeValues() : nullptr);
    if (badArgs(r)) return malformed();

    std::shared_lock lock(dbMutex_);
    const auto& all = db_.components;
    std::size_t begin = 0, end = 0;
    DmiErrorStatus status = selectRange(all, mode, id, 0, DMIERR_COMPONENT_NOT_FOUND, begin, end);
    if (status > DMIERR_NO_ERROR_MORE_DATA) return fail(status);

    std::vector<std::pair<const Component*, bool>> chosen;
    const bool filter = byClass && className && className->body != nullptr;
    const std::string wanted = filter ? textOf(className.get()) : std::string();
    for (std::size_t i = begin; i < end; ++i) {
        const Component& c = all[i];
        bool matched = !filter, exact = false;
        for (const Group& g : c.groups) {
            if (!filter) break;
            bool e = false;
            if (!classMatches(wanted, g.className, e)) continue;
            if (keys && keys->count > 0) {
                bool rowFound = false;
                bool keysKnown = true;
                for (std::uint32_t k = 0; k < keys->count; ++k)
                    if (attributeIndex(g, keys->list[k].id) < 0) keysKnown = false;
                if (keysKnown) rowFound = findRow(g, *keys) >= 0;
                if (!rowFound) continue;
            }
            matched = true;
            exact = exact || e;
        }
        if (matched) chosen.emplace_back(&c, exact);
    }
    status = 0;
    if (max != 0 && chosen.size() > max) {
        chosen.resize(max);
        status = DMIERR_NO_ERROR_MORE_DATA;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(chosen.size()));
    for (const auto& [c, exact] : chosen) writeComponentInfo(w, *c, pragma, description, exact);
    return Result{status, true, false};
}

Result Service::doListLanguages(Reader& r, Writer& w) {
    const std::uint32_t max = r.u32();
    const std::uint32_t id = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(id);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    std::size_t n = c->languages.size();
    DmiErrorStatus status = 0;
    if (max != 0 && n > max) {
        n = max;
        status = DMIERR_NO_ERROR_MORE_DATA;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) w.text(c->languages[i]);
    return Result{status, true, false};
}

Result Service::doListClassNames(Reader& r, Writer& w) {
    const std::uint32_t max = r.u32();
    const std::uint32_t id = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(id);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    std::size_t n = c->groups.size();
    DmiErrorStatus status = 0;
    if (max != 0 && n > max) {
        n = max;
        status = DMIERR_NO_ERROR_MORE_DATA;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.u32(c->groups[i].id);
        w.text(c->groups[i].className);
    }
    return Result{status, true, false};
}

Result Service::doListGroups(Reader& r, Writer& w) {
    const std::uint32_t mode = r.u32();
    const std::uint32_t max = pageOf(r.u32());
    const bool pragma = r.u32() != 0;
    const bool description = r.u32() != 0;
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    std::size_t begin = 0, end = 0;
    const DmiErrorStatus status =
        selectRange(c->groups, mode, groupId, max, DMIERR_GROUP_NOT_FOUND, begin, end);
    if (status > DMIERR_NO_ERROR_MORE_DATA) return fail(status);
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(end - begin));
    for (std::size_t i = begin; i < end; ++i) writeGroupInfo(w, c->groups[i], pragma, description);
    return Result{status, true, false};
}

Result Service::doListAttributes(Reader& r, Writer& w) {
    const std::uint32_t mode = r.u32();
    const std::uint32_t max = pageOf(r.u32());
    const bool pragma = r.u32() != 0;
    const bool description = r.u32() != 0;
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    const std::uint32_t attrId = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    const Group* g = findGroup(*c, groupId);
    if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
    std::size_t begin = 0, end = 0;
    const DmiErrorStatus status =
        selectRange(g->attributes, mode, attrId, max, DMIERR_ATTRIBUTE_NOT_FOUND, begin, end);
    if (status > DMIERR_NO_ERROR_MORE_DATA) return fail(status);
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(end - begin));
    for (std::size_t i = begin; i < end; ++i) writeAttributeInfo(w, g->attributes[i], pragma, description);
    return Result{status, true, false};
}

// ------------------------------------------------------------------ installing

namespace {

// The MIF text of a file list's first entry: MIF data in the request, or (for a local client) a
// MIF file it names.
DmiErrorStatus mifTextOf(const ClientInfo& c, const DmiFileDataList* files, std::string& text) {
    if (files == nullptr || files->count == 0 || files->list == nullptr) return DMIERR_ILL_FORMED_COMMAND;
    for (std::uint32_t i = 0; i < files->count; ++i) {
        const std::uint32_t t = files->list[i].fileType;
        if (t < DMI_MIF_FILE_NAME || t > DMI_VENDOR_FORMAT_FILE_DATA) return DMIERR_INVALID_FILE_TYPE;
        if (t != DMI_MIF_FILE_NAME && t != DMI_MIF_FILE_DATA) return DMIERR_FILE_TYPE_NOT_SUPPORTED;
    }
    const DmiFileDataInfo& first = files->list[0];
    if (first.fileData == nullptr || first.fileData->body == nullptr) return DMIERR_FILE_ERROR;
    if (first.fileType == DMI_MIF_FILE_DATA) {
        // A string made from text counts its NUL: that one NUL is not part of the MIF.
        std::size_t size = first.fileData->size;
        if (size > 0 && first.fileData->body[size - 1] == '\0') --size;
        text.assign(first.fileData->body, size);
        return 0;
    }
    if (!c.local) return DMIERR_INSUFFICIENT_PRIVILEGES;
    std::string name = textOf(first.fileData);
    if (name.empty() || name.find('\0') != std::string::npos) return DMIERR_FILE_ERROR;
    std::replace(name.begin(), name.end(), '\\', '/');
    struct stat st{};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kMaxFileBytes || !peerMayRead(c, st))
        return DMIERR_FILE_ERROR;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return DMIERR_FILE_ERROR;
    text.clear();
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        text.append(buf, n);
        if (text.size() > kMaxFileBytes) break;
    }
    const bool bad = std::ferror(f) != 0 || text.size() > kMaxFileBytes;
    std::fclose(f);
    return bad ? DMIERR_FILE_ERROR : 0;
}

// Compiles a MIF text for an install; the compiler takes one install at a time.
LoadedComponent compileForInstall(std::mutex& installMutex, const std::string& dataDir, const std::string& text) {
    std::lock_guard install(installMutex);
    return loadComponentFromMif(text, dataDir + "/work");
}

}  // namespace

Result Service::doAddComponent(const ClientInfo& c, Reader& r, Writer& w) {
    OwnedFiles files(r.fileDataList());
    if (badArgs(r)) return malformed();
    std::string text;
    if (const DmiErrorStatus s = mifTextOf(c, files.get(), text)) return fail(s);
    LoadedComponent loaded = compileForInstall(installMutex_, dataDir_, text);
    if (!loaded.ok) {
        w.u32(0);
        writeErrors(w, loaded.errors);
        return Result{DMIERR_BAD_SCHEMA_DESCRIPTION_FILE, true, false};
    }
    const std::string language = languageOfMif(text);
    Component comp = std::move(loaded.component);
    comp.languages = {wellFormedLanguage(language) ? language : std::string(kDefaultLanguage)};
    std::unique_lock lock(dbMutex_);
    comp.id = db_.nextComponentId();
    const std::uint32_t id = comp.id;
    Indication added{IndicationCode::ComponentAdded, {}, id, {}, 0, std::nullopt};
    {
        Writer body(dmi::wire::FrameKind::Indication, 0);
        const std::size_t from = body.size();
        body.u8(1);
        writeComponentInfo(body, comp, true, true, false);
        const auto& frame = body.finish();
        added.body.assign(frame.begin() + static_cast<std::ptrdiff_t>(from), frame.end());
    }
    db_.insert(std::move(comp));
    if (!persist()) {
        db_.components.erase(std::remove_if(db_.components.begin(), db_.components.end(),
                                            [id](const Component& x) { return x.id == id; }),
                             db_.components.end());
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    w.u32(id);
    w.u8(0);
    announce(std::move(added));
    return ok();
}

Result Service::doAddLanguage(const ClientInfo& c, Reader& r, Writer& w) {
    OwnedFiles files(r.fileDataList());
    const std::uint32_t compId = r.u32();
    if (badArgs(r)) return malformed();
    std::string text;
    // A missing component is reported before a file that cannot be read.
    const DmiErrorStatus read = mifTextOf(c, files.get(), text);
    if (read != 0 && read != DMIERR_FILE_ERROR && read != DMIERR_INSUFFICIENT_PRIVILEGES) return fail(read);
    {
        std::shared_lock lock(dbMutex_);
        if (db_.component(compId) == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    }
    if (read != 0) return fail(read);
    LoadedComponent loaded = compileForInstall(installMutex_, dataDir_, text);
    const std::string language = languageOfMif(text);
    if (loaded.ok && !wellFormedLanguage(language))
        loaded.errors.push_back("The file names no language of the form language|territory|encoding");
    if (!loaded.ok || !wellFormedLanguage(language)) {
        writeErrors(w, loaded.errors);
        return Result{DMIERR_BAD_SCHEMA_DESCRIPTION_FILE, true, false};
    }
    std::unique_lock lock(dbMutex_);
    Component* comp = db_.component(compId);
    if (comp == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    bool known = false;
    for (const auto& l : comp->languages) known = known || equalsNoCase(l, language);
    const bool own = equalsNoCase(comp->languages.front(), language);
    const std::vector<std::string> languagesBefore = comp->languages;
    const std::vector<Translation> translationsBefore = comp->translations;
    if (!known) comp->languages.push_back(language);
    if (!own) keepTranslation(*comp, language, std::move(loaded.component.groups));
    if (!persist()) {
        comp->languages = languagesBefore;
        comp->translations = translationsBefore;
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    if (!known) announce(languageIndication(true, compId, language));
    w.u8(0);
    return ok();
}

Result Service::doAddGroup(const ClientInfo& c, Reader& r, Writer& w) {
    OwnedFiles files(r.fileDataList());
    const std::uint32_t compId = r.u32();
    if (badArgs(r)) return malformed();
    std::string text;
    // A missing component is reported before a file that cannot be read.
    const DmiErrorStatus read = mifTextOf(c, files.get(), text);
    if (read != 0 && read != DMIERR_FILE_ERROR && read != DMIERR_INSUFFICIENT_PRIVILEGES) return fail(read);
    {
        std::shared_lock lock(dbMutex_);
        if (db_.component(compId) == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    }
    if (read != 0) return fail(read);
    LoadedComponent loaded = compileForInstall(installMutex_, dataDir_, text);
    std::vector<Group> groups;
    if (loaded.ok) {
        for (auto& g : loaded.component.groups)
            if (!(g.id == 1 && loaded.component.groups.size() > 1)) groups.push_back(std::move(g));
        if (groups.empty()) loaded.errors.push_back("The file defines no group");
    }
    if (!loaded.ok || groups.empty()) {
        w.u32(0);
        writeErrors(w, loaded.errors);
        return Result{DMIERR_BAD_SCHEMA_DESCRIPTION_FILE, true, false};
    }
    std::unique_lock lock(dbMutex_);
    Component* comp = db_.component(compId);
    if (comp == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    const std::size_t before = comp->groups.size();
    std::uint32_t next = 1;
    for (const auto& g : comp->groups) next = std::max(next, g.id + 1);
    const std::uint32_t first = next;
    std::vector<Indication> added;
    for (auto& g : groups) {
        g.id = next++;
        Indication one{IndicationCode::GroupAdded, {}, compId, {}, 0, std::nullopt};
        Writer body(dmi::wire::FrameKind::Indication, 0);
        const std::size_t from = body.size();
        body.u32(compId);
        body.u8(1);
        writeGroupInfo(body, g, true, true);
        const auto& frame = body.finish();
        one.body.assign(frame.begin() + static_cast<std::ptrdiff_t>(from), frame.end());
        added.push_back(std::move(one));
        comp->groups.push_back(std::move(g));
    }
    if (!persist()) {
        comp->groups.resize(before);
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    for (auto& one : added) announce(std::move(one));
    w.u32(first);
    w.u8(0);
    return ok();
}

Result Service::doDeleteComponent(Reader& r) {
    const std::uint32_t id = r.u32();
    if (badArgs(r)) return malformed();
    if (id == 1) return fail(DMIERR_CANT_UNINSTALL_SP_COMPONENT);
    std::unique_lock lock(dbMutex_);
    auto it = std::find_if(db_.components.begin(), db_.components.end(),
                           [id](const Component& c) { return c.id == id; });
    if (it == db_.components.end()) return fail(DMIERR_COMPONENT_NOT_FOUND);
    Component removed = std::move(*it);
    const auto at = it - db_.components.begin();
    db_.components.erase(it);
    if (!persist()) {
        db_.components.insert(db_.components.begin() + at, std::move(removed));
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    // A later component with the same id is never routed to this one's instrumentation.
    ci_.dropComponent(id);
    announce(idsIndication(IndicationCode::ComponentDeleted, id, {id}));
    return ok(false);
}

Result Service::doDeleteLanguage(Reader& r) {
    OwnedString language(r.string());
    const std::uint32_t compId = r.u32();
    if (badArgs(r)) return malformed();
    std::unique_lock lock(dbMutex_);
    Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    if (!language || language->body == nullptr) return fail(DMIERR_ILLEGAL_TO_SET);
    const std::string text = textOf(language.get());
    if (!wellFormedLanguage(text)) return fail(DMIERR_ILLEGAL_TO_SET);
    auto it = std::find_if(c->languages.begin(), c->languages.end(),
                           [&](const std::string& l) { return equalsNoCase(l, text); });
    if (it == c->languages.end() || c->languages.size() == 1)
        return fail(DMIERR_CANT_UNINSTALL_COMPONENT_LANGUAGE);
    const std::string kept = *it;
    const auto at = it - c->languages.begin();
    const std::vector<Translation> translationsBefore = c->translations;
    c->languages.erase(it);
    removeTranslation(*c, kept);
    if (!persist()) {
        c->languages.insert(c->languages.begin() + at, kept);
        c->translations = translationsBefore;
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    announce(languageIndication(false, compId, kept));
    return ok(false);
}

Result Service::doDeleteGroup(Reader& r) {
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    if (badArgs(r)) return malformed();
    std::unique_lock lock(dbMutex_);
    Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    auto it = std::find_if(c->groups.begin(), c->groups.end(),
                           [groupId](const Group& g) { return g.id == groupId; });
    if (it == c->groups.end()) return fail(DMIERR_GROUP_NOT_FOUND);
    if (groupId == 1 || compId == 1) return fail(DMIERR_CANT_UNINSTALL_GROUP);
    Group removed = std::move(*it);
    const auto at = it - c->groups.begin();
    c->groups.erase(it);
    if (!persist()) {
        c->groups.insert(c->groups.begin() + at, std::move(removed));
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    announce(idsIndication(IndicationCode::GroupDeleted, compId, {compId, groupId}));
    return ok(false);
}

// ------------------------------------------------------------------ rows

Result Service::doAddRow(Reader& r) {
    OwnedRow row(r.rowDataPtr());
    if (badArgs(r)) return malformed();
    if (!row) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciRowChange(true, *row)) return *routed;
    std::unique_lock lock(dbMutex_);
    Component* c = db_.component(row->compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    Group* g = findGroup(*c, row->groupId);
    if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
    if (g->keys.empty()) return fail(DMIERR_UNABLE_TO_ADD_ROW);
    if (row->keyList == nullptr || row->keyList->count == 0) return fail(DMIERR_ILLEGAL_KEYS);
    if (const DmiErrorStatus s = checkKeys(*g, *row->keyList)) return fail(s);
    if (findRow(*g, *row->keyList) >= 0) return fail(DMIERR_ILLEGAL_KEYS);

    Row added;
    added.values.resize(g->attributes.size());
    for (std::size_t i = 0; i < g->attributes.size(); ++i) added.values[i] = g->attributes[i].initial;
    if (row->values != nullptr) {
        for (std::uint32_t i = 0; i < row->values->count; ++i) {
            const DmiAttributeData& d = row->values->list[i];
            const int at = attributeIndex(*g, d.id);
            if (at < 0) return fail(DMIERR_ATTRIBUTE_NOT_FOUND);
            const Attribute& a = g->attributes[static_cast<std::size_t>(at)];
            if (a.access == DMI_UNSUPPORTED) return fail(DMIERR_ATTRIBUTE_NOT_SUPPORTED);
            const Value v = fromUnion(d.data);
            const bool missing = ((v.type == DMI_DATATYPE_OCTETSTRING || v.type == DMI_DATATYPE_DISPLAYSTRING) && !v.bytes) ||
                                 (v.type == DMI_DATATYPE_DATE && !v.date);
            if (v.type != a.type || missing) return fail(DMIERR_UNABLE_TO_ADD_ROW);
            if (!inEnumeration(a, v)) return fail(DMIERR_ENUM_ERROR);
            if (!fitsMaxSize(a, v)) return fail(DMIERR_VALUE_EXCEEDS_MAXSIZE);
            added.values[static_cast<std::size_t>(at)] = v;
        }
    }
    for (std::uint32_t i = 0; i < row->keyList->count; ++i) {
        const DmiAttributeData& k = row->keyList->list[i];
        const auto at = static_cast<std::size_t>(attributeIndex(*g, k.id));
        const Value key = fromUnion(k.data);
        bool givenInValues = false;
        if (row->values != nullptr)
            for (std::uint32_t j = 0; j < row->values->count; ++j)
                givenInValues = givenInValues || row->values->list[j].id == k.id;
        if (givenInValues && !sameValue(*added.values[at], key)) return fail(DMIERR_UNABLE_TO_ADD_ROW);
        if (!fitsMaxSize(g->attributes[at], key)) return fail(DMIERR_VALUE_EXCEEDS_MAXSIZE);
        added.values[at] = key;
    }
    g->rows.push_back(std::move(added));
    if (!persist()) {
        g->rows.pop_back();
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    return ok(false);
}

Result Service::doDeleteRow(Reader& r) {
    OwnedRow row(r.rowDataPtr());
    if (badArgs(r)) return malformed();
    if (!row) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciRowChange(false, *row)) return *routed;
    std::unique_lock lock(dbMutex_);
    Component* c = db_.component(row->compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    Group* g = findGroup(*c, row->groupId);
    if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
    if (g->keys.empty()) return fail(DMIERR_UNABLE_TO_DELETE_ROW);
    if (row->keyList == nullptr || row->keyList->count == 0) return fail(DMIERR_ILLEGAL_KEYS);
    if (const DmiErrorStatus s = checkKeys(*g, *row->keyList)) return fail(s);
    const int at = findRow(*g, *row->keyList);
    if (at < 0) return fail(DMIERR_ROW_NOT_FOUND);
    Row removed = std::move(g->rows[static_cast<std::size_t>(at)]);
    g->rows.erase(g->rows.begin() + at);
    if (!persist()) {
        g->rows.insert(g->rows.begin() + at, std::move(removed));
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    return ok(false);
}

// ------------------------------------------------------------------ attributes

Result Service::doGetAttribute(Reader& r, Writer& w, const std::string& language) {
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    const std::uint32_t attrId = r.u32();
    OwnedValues keys(r.attributeValues());
    if (badArgs(r)) return malformed();
    if (auto routed = ciGetAttribute(compId, groupId, attrId, keys.get(), language, w)) return *routed;
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    const Group* g = findGroup(*c, groupId);
    if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
    const int at = attributeIndex(*g, attrId);
    if (at < 0) return fail(DMIERR_ATTRIBUTE_NOT_FOUND);
    if (const DmiErrorStatus s = readable(g->attributes[static_cast<std::size_t>(at)])) return fail(s);
    if (rowsInstrumented(*g)) return fail(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
    std::size_t row = 0;
    if (const DmiErrorStatus s = rowByKeys(*g, keys.get(), row)) return fail(s);
    const Value* v = nullptr;
    if (const DmiErrorStatus s = valueAt(*g, row, static_cast<std::size_t>(at), v)) return fail(s);
    if (const Value* said = translatedValue(*c, language, *g, row, static_cast<std::size_t>(at))) v = said;
    w.u8(1);
    writeValue(w, *v);
    return ok();
}

Result Service::doGetMultiple(Reader& r, Writer& w, const std::string& language) {
    OwnedRequest request(r.multiRowRequest());
    if (badArgs(r)) return malformed();
    if (!request || request->count == 0) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciGetMultiple(*request, language, w)) return *routed;
    struct Answer {
        const Group* group;
        std::size_t row;
        std::vector<std::size_t> attrs;
    };
    std::vector<Answer> answers;
    std::shared_lock lock(dbMutex_);
    for (std::uint32_t i = 0; i < request->count; ++i) {
        const DmiRowRequest& q = request->list[i];
        const Component* c = db_.component(q.compId);
        if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
        const Group* g = findGroup(*c, q.groupId);
        if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
        if (rowsInstrumented(*g)) return fail(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
        Answer a{g, 0, {}};
        const bool allIds = q.ids == nullptr || q.ids->count == 0;
        if (!allIds) {
            for (std::uint32_t k = 0; k < q.ids->count; ++k) {
                const int at = attributeIndex(*g, q.ids->list[k]);
                if (at < 0) return fail(DMIERR_ATTRIBUTE_NOT_FOUND);
                if (const DmiErrorStatus s = readable(g->attributes[static_cast<std::size_t>(at)]))
                    return fail(s);
                a.attrs.push_back(static_cast<std::size_t>(at));
            }
        }
        switch (q.requestMode) {
        case DMI_UNIQUE:
            if (const DmiErrorStatus s = rowByKeys(*g, q.keyList, a.row)) return fail(s);
            break;
        case DMI_FIRST:
            if (g->rows.empty()) return fail(DMIERR_ROW_NOT_FOUND);
            a.row = 0;
            break;
        case DMI_NEXT: {
            if (g->keys.empty()) return fail(DMIERR_ROW_NOT_FOUND);
            if (q.keyList == nullptr || q.keyList->count == 0) return fail(DMIERR_ILLEGAL_KEYS);
            if (const DmiErrorStatus s = checkKeys(*g, *q.keyList)) return fail(s);
            const int at = findRow(*g, *q.keyList);
            if (at < 0 || static_cast<std::size_t>(at) + 1 >= g->rows.size())
                return fail(DMIERR_ROW_NOT_FOUND);
            a.row = static_cast<std::size_t>(at) + 1;
            break;
        }
        default: return fail(DMIERR_ILL_FORMED_COMMAND);
        }
        if (allIds) {
            for (std::size_t k = 0; k < g->attributes.size(); ++k) {
                const Value* v = nullptr;
                if (valueAt(*g, a.row, k, v) == 0) a.attrs.push_back(k);
            }
        } else {
            for (std::size_t k : a.attrs) {
                const Value* v = nullptr;
                if (const DmiErrorStatus s = valueAt(*g, a.row, k, v)) return fail(s);
            }
        }
        answers.push_back(std::move(a));
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(answers.size()));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        const Row& row = a.group->rows[a.row];
        w.u32(request->list[i].compId);
        w.u32(a.group->id);
        w.text(a.group->className);
        writeRowKeys(w, *a.group, row);
        w.u8(1);
        w.u32(static_cast<std::uint32_t>(a.attrs.size()));
        for (std::size_t k : a.attrs) {
            w.u32(a.group->attributes[k].id);
            writeValue(w, *row.values[k]);
        }
    }
    return ok();
}

namespace {

// One validated change of one attribute of one row.
struct Change {
    Component* component;
    Group* group;
    std::size_t row;
    std::size_t attr;
    Value value;
    std::optional<Value> old;
    std::optional<std::vector<Translation>> translationsBefore;  // when the set ends some
};

DmiErrorStatus planChange(Database& db, std::uint32_t compId, std::uint32_t groupId,
                          std::uint32_t attrId, const DmiAttributeValues* keys,
                          const DmiDataUnion* value, Change& out) {
    Component* c = db.component(compId);
    if (c == nullptr) return DMIERR_COMPONENT_NOT_FOUND;
    Group* g = findGroup(*c, groupId);
    if (g == nullptr) return DMIERR_GROUP_NOT_FOUND;
    const int at = attributeIndex(*g, attrId);
    if (at < 0) return DMIERR_ATTRIBUTE_NOT_FOUND;
    const Attribute& a = g->attributes[static_cast<std::size_t>(at)];
    if (a.access == DMI_READ_ONLY) return DMIERR_ILLEGAL_TO_SET;
    if (a.access == DMI_UNSUPPORTED) return DMIERR_ATTRIBUTE_NOT_SUPPORTED;
    if (value == nullptr) return DMIERR_ILLEGAL_TO_SET;
    out.value = fromUnion(*value);
    if (const DmiErrorStatus s = checkSettable(a, out.value)) return s;
    if (!g->keys.empty() && (keys == nullptr || keys->count == 0)) return DMIERR_ILLEGAL_KEYS;
    if (rowsInstrumented(*g)) return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    if (const DmiErrorStatus s = rowByKeys(*g, keys, out.row)) return s;
    if (a.instrumented && !g->rows[out.row].values[static_cast<std::size_t>(at)])
        return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    out.component = c;
    out.group = g;
    out.attr = static_cast<std::size_t>(at);
    return 0;
}

// Applies the changes; a change of a key that would make two rows equal is refused first.
DmiErrorStatus applyChanges(std::vector<Change>& changes) {
    for (const Change& ch : changes) {
        const Group& g = *ch.group;
        if (std::find(g.keys.begin(), g.keys.end(), g.attributes[ch.attr].id) == g.keys.end()) continue;
        Row changed = g.rows[ch.row];
        changed.values[ch.attr] = ch.value;
        for (std::size_t r = 0; r < g.rows.size(); ++r)
            if (r != ch.row && rowKeysEqual(g, g.rows[r], changed)) return DMIERR_ILLEGAL_TO_SET;
    }
    for (Change& ch : changes) {
        // What the component's languages said of this value ends with the set.
        if (!ch.component->translations.empty()) {
            ch.translationsBefore = ch.component->translations;
            dropTranslations(*ch.component, *ch.group, ch.row, ch.attr);
        }
        auto& cell = ch.group->rows[ch.row].values[ch.attr];
        ch.old = std::move(cell);
        cell = ch.value;
    }
    return 0;
}

void undoChanges(std::vector<Change>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        it->group->rows[it->row].values[it->attr] = std::move(it->old);
        if (it->translationsBefore) it->component->translations = std::move(*it->translationsBefore);
    }
}

}  // namespace

Result Service::doSetAttribute(Reader& r, const std::string& language) {
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    const std::uint32_t attrId = r.u32();
    OwnedValues keys(r.attributeValues());
    const std::uint32_t mode = r.u32();
    OwnedUnion value(r.unionPtr());
    if (badArgs(r)) return malformed();
    if (auto routed = ciSetAttribute(compId, groupId, attrId, keys.get(), mode, value.get(), language))
        return *routed;
    std::unique_lock lock(dbMutex_);
    std::vector<Change> changes(1);
    if (const DmiErrorStatus s = planChange(db_, compId, groupId, attrId, keys.get(), value.get(), changes[0]))
        return fail(s);
    if (mode == DMI_RESERVE || mode == DMI_RELEASE) return ok(false);
    if (mode != DMI_SET) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (const DmiErrorStatus s = applyChanges(changes)) return fail(s);
    if (!persist()) {
        undoChanges(changes);
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    return ok(false);
}

Result Service::doSetMultiple(Reader& r, const std::string& language) {
    const std::uint32_t mode = r.u32();
    OwnedRows rows(r.multiRowData());
    if (badArgs(r)) return malformed();
    if (!rows || rows->count == 0) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciSetMultiple(mode, *rows, language)) return *routed;
    std::unique_lock lock(dbMutex_);
    std::vector<Change> changes;
    for (std::uint32_t i = 0; i < rows->count; ++i) {
        const DmiRowData& row = rows->list[i];
        if (row.values == nullptr || row.values->count == 0) {
            Component* c = db_.component(row.compId);
            if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
            if (findGroup(*c, row.groupId) == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
            continue;
        }
        for (std::uint32_t k = 0; k < row.values->count; ++k) {
            Change ch{};
            const DmiAttributeData& d = row.values->list[k];
            if (const DmiErrorStatus s =
                    planChange(db_, row.compId, row.groupId, d.id, row.keyList, &d.data, ch))
                return fail(s);
            changes.push_back(std::move(ch));
        }
    }
    if (mode == DMI_RESERVE || mode == DMI_RELEASE) return ok(false);
    if (mode != DMI_SET) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (const DmiErrorStatus s = applyChanges(changes)) return fail(s);
    if (!persist()) {
        undoChanges(changes);
        return fail(DMIERR_DATABASE_CORRUPT);
    }
    return ok(false);
}

Result Service::doSetFault(Reader& r) {
    const std::uint32_t command = r.u32();
    Fault f;
    f.status = r.u32();
    f.count = r.u32();
    f.delayMs = r.u32();
    if (badArgs(r)) return malformed();
    std::lock_guard lock(faultMutex_);
    if (f.count == 0 && f.delayMs == 0)
        faults_.erase(command);
    else
        faults_[command] = f;
    return ok(false);
}

}  // namespace dmispd
