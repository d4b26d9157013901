// The SP's stored database in its SQLite file: the schema, the statements, loading, and one
// transaction per change.
#include "sqlite_store.h"

#include "record_codec.h"

#include <map>
#include <sqlite3.h>

namespace dmispd {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS components(id INTEGER PRIMARY KEY, header BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS groups(component INTEGER NOT NULL, id INTEGER NOT NULL, definition BLOB NOT NULL,"
    " PRIMARY KEY(component, id)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS rows(id INTEGER PRIMARY KEY, component INTEGER NOT NULL, grp INTEGER NOT NULL,"
    " cells BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS rows_of_group ON rows(component, grp, id);"
    "INSERT OR IGNORE INTO meta(key, value) VALUES('schema', 1);";

// A statement prepared once and reset after each use.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr); }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

void bindBlob(sqlite3_stmt* s, int at, const records::Bytes& b) {
    sqlite3_bind_blob(s, at, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

const std::uint8_t* blobOf(sqlite3_stmt* s, int column, std::size_t& n) {
    n = static_cast<std::size_t>(sqlite3_column_bytes(s, column));
    return static_cast<const std::uint8_t*>(sqlite3_column_blob(s, column));
}

}  // namespace

struct Store::Statements {
    explicit Statements(sqlite3* db)
        : putHeader(db, "INSERT OR REPLACE INTO components(id, header) VALUES(?1, ?2)"),
          eraseComponent(db, "DELETE FROM components WHERE id = ?1"),
          eraseComponentGroups(db, "DELETE FROM groups WHERE component = ?1"),
          eraseComponentRows(db, "DELETE FROM rows WHERE component = ?1"),
          putGroup(db, "INSERT OR REPLACE INTO groups(component, id, definition) VALUES(?1, ?2, ?3)"),
          eraseGroup(db, "DELETE FROM groups WHERE component = ?1 AND id = ?2"),
          eraseGroupRows(db, "DELETE FROM rows WHERE component = ?1 AND grp = ?2"),
          insertRow(db, "INSERT INTO rows(component, grp, cells) VALUES(?1, ?2, ?3)"),
          updateRow(db, "UPDATE rows SET cells = ?2 WHERE id = ?1"),
          eraseRow(db, "DELETE FROM rows WHERE id = ?1"),
          setHandles(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('handles', ?1)"),
          begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          rollback(db, "ROLLBACK") {}
    Statement putHeader, eraseComponent, eraseComponentGroups, eraseComponentRows;
    Statement putGroup, eraseGroup, eraseGroupRows;
    Statement insertRow, updateRow, eraseRow, setHandles;
    Statement begin, commit, rollback;
};

Store::Store() = default;

Store::~Store() { close(); }

void Store::close() {
    statements_.reset();
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

std::string Store::message() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no database"; }

bool Store::exec(const char* sql, std::string& error) {
    char* text = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &text) == SQLITE_OK) return true;
    error = text != nullptr ? text : message();
    sqlite3_free(text);
    return false;
}

bool Store::open(const std::string& path, std::string& error) {
    close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = message();
        close();
        return false;
    }
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) || !exec(kSchema, error)) {
        close();
        return false;
    }
    statements_ = std::make_unique<Statements>(db_);
    return true;
}

bool Store::load(Database& db, std::string& error) {
    Database loaded;
    std::map<std::uint32_t, std::size_t> byId;
    auto fail = [&](const std::string& what) {
        error = what;
        return false;
    };
    Statement components(db_, "SELECT id, header FROM components ORDER BY id");
    int rc = 0;
    while ((rc = sqlite3_step(components.get())) == SQLITE_ROW) {
        Component c;
        const sqlite3_int64 id = sqlite3_column_int64(components.get(), 0);
        std::size_t n = 0;
        const std::uint8_t* p = blobOf(components.get(), 1, n);
        if (id <= 0 || id > 0xFFFFFFFFll || !records::readHeader(p, n, c)) return fail("component " + std::to_string(id) + " cannot be read");
        c.id = static_cast<std::uint32_t>(id);
        byId[c.id] = loaded.components.size();
        loaded.components.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE) return fail(message());
    Statement groups(db_, "SELECT component, id, definition FROM groups ORDER BY component, id");
    while ((rc = sqlite3_step(groups.get())) == SQLITE_ROW) {
        const sqlite3_int64 comp = sqlite3_column_int64(groups.get(), 0);
        const sqlite3_int64 id = sqlite3_column_int64(groups.get(), 1);
        Group g;
        std::size_t n = 0;
        const std::uint8_t* p = blobOf(groups.get(), 2, n);
        auto owner = byId.find(static_cast<std::uint32_t>(comp));
        if (owner == byId.end() || comp != static_cast<std::uint32_t>(comp) || !records::readDefinition(p, n, g) || g.id != id)
            return fail("group " + std::to_string(id) + " of component " + std::to_string(comp) + " cannot be read");
        loaded.components[owner->second].groups.push_back(std::move(g));
    }
    if (rc != SQLITE_DONE) return fail(message());
    Statement rows(db_, "SELECT id, component, grp, cells FROM rows ORDER BY component, grp, id");
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(rows.get(), 0);
        const sqlite3_int64 comp = sqlite3_column_int64(rows.get(), 1);
        const sqlite3_int64 grp = sqlite3_column_int64(rows.get(), 2);
        auto owner = byId.find(static_cast<std::uint32_t>(comp));
        Group* g = owner != byId.end() && comp == static_cast<std::uint32_t>(comp) && grp == static_cast<std::uint32_t>(grp)
                       ? findGroup(loaded.components[owner->second], static_cast<std::uint32_t>(grp))
                       : nullptr;
        Row r;
        std::size_t n = 0;
        const std::uint8_t* p = blobOf(rows.get(), 3, n);
        if (g == nullptr || !records::readCells(p, n, r)) return fail("row " + std::to_string(id) + " cannot be read");
        r.storeId = static_cast<std::uint64_t>(id);
        g->rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) return fail(message());
    loaded.nextHandle = handles();
    db = std::move(loaded);
    return true;
}

std::uint32_t Store::handles() {
    Statement s(db_, "SELECT value FROM meta WHERE key = 'handles'");
    if (sqlite3_step(s.get()) != SQLITE_ROW) return 0;
    return static_cast<std::uint32_t>(sqlite3_column_int64(s.get(), 0));
}

std::uint64_t Store::sizeBytes() {
    Statement count(db_, "PRAGMA page_count");
    Statement size(db_, "PRAGMA page_size");
    if (sqlite3_step(count.get()) != SQLITE_ROW || sqlite3_step(size.get()) != SQLITE_ROW) return 0;
    return static_cast<std::uint64_t>(sqlite3_column_int64(count.get(), 0)) *
           static_cast<std::uint64_t>(sqlite3_column_int64(size.get(), 0));
}

bool Store::apply(const std::function<void(StoreWrites&)>& writes, std::string& error) {
    if (db_ == nullptr) {
        error = "the database is not open";
        return false;
    }
    StoreWrites w(*this);
    if (!w.run(statements_->begin.get())) {
        error = message();
        return false;
    }
    writes(w);
    if (failing_ > 0) {
        --failing_;
        w.failed_ = true;
        error = "a write failed on purpose";
    } else if (w.failed_) {
        error = message();
    }
    if (!w.failed_ && w.run(statements_->commit.get())) return true;
    if (error.empty()) error = message();
    w.run(statements_->rollback.get());
    return false;
}

bool StoreWrites::run(sqlite3_stmt* s) {
    const int rc = s != nullptr ? sqlite3_step(s) : SQLITE_ERROR;
    if (s != nullptr) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok) failed_ = true;
    return ok;
}

void StoreWrites::putHeader(const Component& c) {
    sqlite3_stmt* s = store_.statements_->putHeader.get();
    sqlite3_bind_int64(s, 1, c.id);
    bindBlob(s, 2, records::header(c));
    run(s);
}

void StoreWrites::putComponent(Component& c) {
    eraseComponent(c.id);
    putHeader(c);
    for (auto& g : c.groups) putGroup(c.id, g);
}

void StoreWrites::eraseComponent(std::uint32_t id) {
    auto& st = *store_.statements_;
    for (Statement* s : {&st.eraseComponent, &st.eraseComponentGroups, &st.eraseComponentRows}) {
        sqlite3_bind_int64(s->get(), 1, id);
        run(s->get());
    }
}

void StoreWrites::putGroup(std::uint32_t comp, Group& g) {
    eraseGroup(comp, g.id);
    sqlite3_stmt* s = store_.statements_->putGroup.get();
    sqlite3_bind_int64(s, 1, comp);
    sqlite3_bind_int64(s, 2, g.id);
    bindBlob(s, 3, records::definition(g));
    run(s);
    for (auto& r : g.rows) {
        r.storeId = 0;
        putRow(comp, g.id, r);
    }
}

void StoreWrites::eraseGroup(std::uint32_t comp, std::uint32_t group) {
    auto& st = *store_.statements_;
    for (Statement* s : {&st.eraseGroup, &st.eraseGroupRows}) {
        sqlite3_bind_int64(s->get(), 1, comp);
        sqlite3_bind_int64(s->get(), 2, group);
        run(s->get());
    }
}

void StoreWrites::putRow(std::uint32_t comp, std::uint32_t group, Row& r) {
    auto& st = *store_.statements_;
    if (r.storeId != 0) {
        sqlite3_bind_int64(st.updateRow.get(), 1, static_cast<sqlite3_int64>(r.storeId));
        bindBlob(st.updateRow.get(), 2, records::cells(r));
        run(st.updateRow.get());
        return;
    }
    sqlite3_bind_int64(st.insertRow.get(), 1, comp);
    sqlite3_bind_int64(st.insertRow.get(), 2, group);
    bindBlob(st.insertRow.get(), 3, records::cells(r));
    if (run(st.insertRow.get())) r.storeId = static_cast<std::uint64_t>(sqlite3_last_insert_rowid(store_.db_));
}

void StoreWrites::eraseRow(const Row& r) {
    sqlite3_stmt* s = store_.statements_->eraseRow.get();
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(r.storeId));
    run(s);
}

void StoreWrites::replaceAll(Database& db) {
    std::string ignored;
    if (!store_.exec("DELETE FROM components; DELETE FROM groups; DELETE FROM rows;", ignored)) failed_ = true;
    for (auto& c : db.components) {
        putHeader(c);
        for (auto& g : c.groups) putGroup(c.id, g);
    }
}

void StoreWrites::setHandles(std::uint32_t next) {
    sqlite3_stmt* s = store_.statements_->setHandles.get();
    sqlite3_bind_int64(s, 1, next);
    run(s);
}

}  // namespace dmispd
