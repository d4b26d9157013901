// The connection calls answered by the linked engine.
#include "workbench/connection_engine.h"

#include "engine/dte_connection.h"
#include "engine/dte_browse.h"
#include "engine/dte_database.h"
#include "engine/dte_install.h"
#include "engine/dte_queries.h"
#include "engine/dte_sp_values.h"

namespace workbench {
namespace {

// A counted string's text without the terminating zero its size counts.
std::string textOf(const DmiString* s) {
    if (!s || !s->body) return {};
    std::string t(s->body, s->size);
    while (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

class LinkedConnectionEngine final : public ConnectionEngine {
public:
    std::vector<std::string> rpcTypes() override {
        rpcTypes_ = DteListRpcTypes();
        return texts(rpcTypes_);
    }
    std::vector<std::string> transports(std::size_t index) override {
        if (!rpcTypes_ || index >= rpcTypes_->count) return {};
        return texts(DteListTransports(rpcTypes_->list[index]));
    }
    void* openConnection(const std::string& target, const std::string& rpcType, const std::string& transport) override {
        return DteOpenConnection(target.c_str(), rpcType.c_str(), transport.c_str());
    }
    void closeConnection(void* connection) override { DteCloseConnection(static_cast<DteConnection*>(connection)); }
    std::string connectionRpcType(void* connection) override {
        return DteGetConnectionRpcType(static_cast<const DteConnection*>(connection));
    }
    std::string connectionTransport(void* connection) override {
        return DteGetConnectionTransport(static_cast<const DteConnection*>(connection));
    }
    std::uint32_t connectionId(void* connection) override {
        return DteConnectionId(static_cast<const DteConnection*>(connection));
    }
    std::uint32_t spInstallComponent(const std::string& path, void* connection, std::uint32_t& status) override {
        DmiErrorStatus s = 0;
        const std::uint32_t id = DteSpInstallComponent(path.c_str(), static_cast<DteConnection*>(connection), &s, 1);
        status = s;
        return id;
    }
    std::uint32_t spUninstallComponent(std::uint32_t componentId, void* connection) override {
        return DteSpUninstallComponent(componentId, static_cast<const DteConnection*>(connection));
    }
    std::uint32_t dbInstallComponent(const std::string& path, void* connection) override {
        return DteDbInstallComponent(path.c_str(), static_cast<DteConnection*>(connection), nullptr);
    }
    bool dbUninstallComponent(std::uint32_t componentId, void* connection) override {
        return DteDbUninstallComponent(componentId, static_cast<DteConnection*>(connection)) == 1;
    }
    std::vector<ComponentChoice> internalComponents(void* connection, bool installedOnly) override {
        DteRequestBlock block;
        DteInitRequestBlock(&block);
        block.connection = static_cast<DteConnection*>(connection);
        block.mode = installedOnly ? 1 : 0;
        return walk(&block, DteDbFirstComponent, DteDbNextComponent);
    }
    std::vector<ComponentChoice> spComponents(void* connection) override {
        DteRequestBlock block;
        DteInitRequestBlock(&block);
        block.connection = static_cast<DteConnection*>(connection);
        return walk(&block, DteBrowseFirstComponent, DteBrowseNextComponent);
    }
    std::uint32_t scanComponentValues(void* connection, std::uint32_t componentId) override {
        DteRequestBlock block;
        DteInitRequestBlock(&block);
        block.connection = static_cast<DteConnection*>(connection);
        block.componentId = componentId;
        // The engine's scan does nothing, and says 0, for a system without an internal
        // database: a component the internal database does not hold is refused here first.
        if (DteDbFindComponent(&block) == nullptr) return dte_sp_status::kNotInDatabase;
        DteInitRequestBlock(&block);
        block.connection = static_cast<DteConnection*>(connection);
        block.componentId = componentId;
        return DteScanComponentValues(&block);
    }

private:
    using ComponentReader = const DteComponentInfo* (*)(DteRequestBlock*);
    static std::vector<ComponentChoice> walk(DteRequestBlock* block, ComponentReader first, ComponentReader next) {
        std::vector<ComponentChoice> out;
        if (!block->connection) return out;
        for (const DteComponentInfo* c = first(block); c; c = next(block)) {
            out.push_back({c->id, c->name ? c->name : "", c->installed != 0});
        }
        return out;
    }
    static std::vector<std::string> texts(const DmiStringList* list) {
        std::vector<std::string> out;
        if (!list) return out;
        for (std::uint32_t i = 0; i < list->count; ++i) out.push_back(textOf(list->list[i]));
        return out;
    }
    const DmiStringList* rpcTypes_ = nullptr;  // the engine's, until its next list
};

ConnectionEngine* gConnectionEngine = nullptr;

}  // namespace

std::vector<ComponentChoice> uninstallChoices(int databaseChoice, std::vector<ComponentChoice> listed) {
    std::erase_if(listed, [databaseChoice](const ComponentChoice& c) {
        if (databaseChoice != 1 && c.id == 1) return true;
        return databaseChoice == 2 && !c.installed;
    });
    return listed;
}

ConnectionEngine& linkedConnectionEngine() {
    static LinkedConnectionEngine linked;
    return linked;
}

ConnectionEngine& connectionEngine() { return gConnectionEngine ? *gConnectionEngine : linkedConnectionEngine(); }

void setConnectionEngine(ConnectionEngine* engine) { gConnectionEngine = engine; }

}  // namespace workbench
