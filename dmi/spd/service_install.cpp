// The database-changing commands: components, languages and groups installed from MIF texts
// (through the compiler, one install at a time) and deleted again.
#include "service_support.h"

#include "loader.h"
#include "platform/paths.h"
#include "store/sqlite_store.h"
#include "translations.h"
#include "values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace dmispd {

using namespace support;

namespace {

constexpr std::size_t kMaxFileBytes = 8u << 20;

using platform::equalsNoCase;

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

bool peerMayRead(const ClientInfo& c, const struct stat& st) {
    if (!c.hasPeer || c.uid == 0 || c.uid == ::geteuid()) return true;
    if (st.st_uid == c.uid) return (st.st_mode & S_IRUSR) != 0;
    if (st.st_gid == c.gid) return (st.st_mode & S_IRGRP) != 0;
    return (st.st_mode & S_IROTH) != 0;
}

}  // namespace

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

// The MIF text of an install into a component: a missing component is reported before a file
// that cannot be read.
DmiErrorStatus mifTextFor(const ClientInfo& c, const DmiFileDataList* files, std::string& text,
                          const std::function<bool()>& componentExists) {
    const DmiErrorStatus read = mifTextOf(c, files, text);
    if (read != 0 && read != DMIERR_FILE_ERROR && read != DMIERR_INSUFFICIENT_PRIVILEGES) return read;
    if (!componentExists()) return DMIERR_COMPONENT_NOT_FOUND;
    return read;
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
    ChangeLock lock(writeMutex_, dbMutex_);
    if (remoteGrowthRefused(c)) return fail(DMIERR_OUT_OF_MEMORY);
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
    if (!store([&comp](StoreWrites& w) { w.putComponent(comp); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    db_.insert(std::move(comp));
    w.u32(id);
    w.u8(0);
    announce(std::move(added));
    return ok();
}

DmiErrorStatus Service::compileForComponent(const ClientInfo& c, const DmiFileDataList* files, std::uint32_t compId,
                                            std::string& text, LoadedComponent& loaded) {
    const DmiErrorStatus read = mifTextFor(c, files, text, [&] {
        std::shared_lock lock(dbMutex_);
        return db_.component(compId) != nullptr;
    });
    if (read != 0) return read;
    loaded = compileForInstall(installMutex_, dataDir_, text);
    return 0;
}

Result Service::doAddLanguage(const ClientInfo& c, Reader& r, Writer& w) {
    OwnedFiles files(r.fileDataList());
    const std::uint32_t compId = r.u32();
    if (badArgs(r)) return malformed();
    std::string text;
    LoadedComponent loaded;
    if (const DmiErrorStatus s = compileForComponent(c, files.get(), compId, text, loaded)) return fail(s);
    const std::string language = languageOfMif(text);
    if (loaded.ok && !wellFormedLanguage(language))
        loaded.errors.push_back("The file names no language of the form language|territory|encoding");
    if (!loaded.ok || !wellFormedLanguage(language)) {
        writeErrors(w, loaded.errors);
        return Result{DMIERR_BAD_SCHEMA_DESCRIPTION_FILE, true, false};
    }
    ChangeLock lock(writeMutex_, dbMutex_);
    Component* comp = db_.component(compId);
    if (comp == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    bool known = false;
    for (const auto& l : comp->languages) known = known || equalsNoCase(l, language);
    if (remoteGrowthRefused(c)) return fail(DMIERR_OUT_OF_MEMORY);
    Component head = headerOf(*comp);
    if (!known) head.languages.push_back(language);
    if (!equalsNoCase(head.languages.front(), language)) keepTranslation(head, language, std::move(loaded.component.groups));
    if (!store([&head](StoreWrites& w) { w.putHeader(head); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    comp->languages = std::move(head.languages);
    comp->translations = std::move(head.translations);
    if (!known) announce(languageIndication(true, compId, language));
    w.u8(0);
    return ok();
}

Result Service::doAddGroup(const ClientInfo& c, Reader& r, Writer& w) {
    OwnedFiles files(r.fileDataList());
    const std::uint32_t compId = r.u32();
    if (badArgs(r)) return malformed();
    std::string text;
    LoadedComponent loaded;
    if (const DmiErrorStatus s = compileForComponent(c, files.get(), compId, text, loaded)) return fail(s);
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
    ChangeLock lock(writeMutex_, dbMutex_);
    Component* comp = db_.component(compId);
    if (comp == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    if (remoteGrowthRefused(c)) return fail(DMIERR_OUT_OF_MEMORY);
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
    }
    if (!store([&](StoreWrites& w) {
            for (auto& g : groups) w.putGroup(compId, g);
        }))
        return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    for (auto& g : groups) comp->groups.push_back(std::move(g));
    for (auto& one : added) announce(std::move(one));
    w.u32(first);
    w.u8(0);
    return ok();
}

Result Service::doDeleteComponent(Reader& r) {
    const std::uint32_t id = r.u32();
    if (badArgs(r)) return malformed();
    if (id == 1) return fail(DMIERR_CANT_UNINSTALL_SP_COMPONENT);
    ChangeLock lock(writeMutex_, dbMutex_);
    auto it = std::find_if(db_.components.begin(), db_.components.end(),
                           [id](const Component& c) { return c.id == id; });
    if (it == db_.components.end()) return fail(DMIERR_COMPONENT_NOT_FOUND);
    if (!store([id](StoreWrites& w) { w.eraseComponent(id); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    db_.components.erase(it);
    // A later component with the same id is never routed to this one's instrumentation.
    ci_.dropComponent(id);
    announce(idsIndication(IndicationCode::ComponentDeleted, id, {id}));
    return ok(false);
}

Result Service::doDeleteLanguage(Reader& r) {
    OwnedString language(r.string());
    const std::uint32_t compId = r.u32();
    if (badArgs(r)) return malformed();
    ChangeLock lock(writeMutex_, dbMutex_);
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
    Component head = headerOf(*c);
    head.languages.erase(head.languages.begin() + (it - c->languages.begin()));
    removeTranslation(head, kept);
    if (!store([&head](StoreWrites& w) { w.putHeader(head); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    c->languages = std::move(head.languages);
    c->translations = std::move(head.translations);
    announce(languageIndication(false, compId, kept));
    return ok(false);
}

Result Service::doDeleteGroup(Reader& r) {
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    if (badArgs(r)) return malformed();
    ChangeLock lock(writeMutex_, dbMutex_);
    Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    auto it = std::find_if(c->groups.begin(), c->groups.end(),
                           [groupId](const Group& g) { return g.id == groupId; });
    if (it == c->groups.end()) return fail(DMIERR_GROUP_NOT_FOUND);
    if (groupId == 1 || compId == 1) return fail(DMIERR_CANT_UNINSTALL_GROUP);
    if (!store([=](StoreWrites& w) { w.eraseGroup(compId, groupId); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    c->groups.erase(it);
    announce(idsIndication(IndicationCode::GroupDeleted, compId, {compId, groupId}));
    return ok(false);
}

}  // namespace dmispd
