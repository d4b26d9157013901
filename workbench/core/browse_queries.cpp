// The browser's reads answered by the linked engine: the internal database's queries for kind 1,
// the browse cache's readers and the Service Provider's values for kind 0.
#include "workbench/browse_queries.h"

#include "engine/dte_browse.h"
#include "engine/dte_queries.h"
#include "engine/dte_sp_values.h"

namespace workbench {
namespace {

class InternalDatabaseQueries final : public BrowseQueries {
public:
    const DteComponentInfo* firstComponent(DteRequestBlock& b) override { return DteDbFirstComponent(&b); }
    const DteComponentInfo* nextComponent(DteRequestBlock& b) override { return DteDbNextComponent(&b); }
    const DteComponentInfo* findComponent(DteRequestBlock& b) override { return DteDbFindComponent(&b); }
    const DteGroupInfo* firstGroup(DteRequestBlock& b) override { return DteDbFirstGroup(&b); }
    const DteGroupInfo* nextGroup(DteRequestBlock& b) override { return DteDbNextGroup(&b); }
    const DteGroupInfo* findGroup(DteRequestBlock& b) override { return DteDbFindGroup(&b); }
    const DteAttributeInfo* firstAttribute(DteRequestBlock& b) override { return DteDbFirstAttribute(&b); }
    const DteAttributeInfo* nextAttribute(DteRequestBlock& b) override { return DteDbNextAttribute(&b); }
    const DteAttributeInfo* findAttribute(DteRequestBlock& b) override { return DteDbFindAttribute(&b); }
    const DteValueRecord* getValue(DteRequestBlock& b) override { return DteDbGetAttributeValue(&b); }
    DteStatus setValue(DteRequestBlock& b, const DteValueRecord& v) override { return DteDbSetAttributeValue(&b, &v); }
};

class ServiceProviderQueries final : public BrowseQueries {
public:
    const DteComponentInfo* firstComponent(DteRequestBlock& b) override { return DteBrowseFirstComponent(&b); }
    const DteComponentInfo* nextComponent(DteRequestBlock& b) override { return DteBrowseNextComponent(&b); }
    const DteComponentInfo* findComponent(DteRequestBlock& b) override { return DteBrowseFindComponent(&b); }
    const DteGroupInfo* firstGroup(DteRequestBlock& b) override { return DteBrowseFirstGroup(&b); }
    const DteGroupInfo* nextGroup(DteRequestBlock& b) override { return DteBrowseNextGroup(&b); }
    const DteGroupInfo* findGroup(DteRequestBlock& b) override { return DteBrowseFindGroup(&b); }
    const DteAttributeInfo* firstAttribute(DteRequestBlock& b) override { return DteBrowseFirstAttribute(&b); }
    const DteAttributeInfo* nextAttribute(DteRequestBlock& b) override { return DteBrowseNextAttribute(&b); }
    const DteAttributeInfo* findAttribute(DteRequestBlock& b) override { return DteBrowseFindAttribute(&b); }
    const DteValueRecord* getValue(DteRequestBlock& b) override { return DteSpGetAttribute(&b); }
    DteStatus setValue(DteRequestBlock& b, const DteValueRecord& v) override { return DteSpSetAttribute(&b, &v); }
};

}  // namespace

std::uint32_t browseModeOf(int kind) {
    return kind == browse_kind::kInternal ? kInternalBrowseMode : kSpBrowseMode;
}

BrowseQueries& linkedBrowseQueries(int kind) {
    static InternalDatabaseQueries internal;
    static ServiceProviderQueries serviceProvider;
    if (kind == browse_kind::kInternal) return internal;
    return serviceProvider;
}

DteRequestBlock browseBlock(DteConnection* connection, int kind, std::uint32_t component, std::uint32_t group,
                            std::uint32_t attribute, std::uint32_t row) {
    DteRequestBlock block{};
    block.connection = connection;
    block.cursorKey = 0;
    block.componentId = component;
    block.groupId = group;
    block.attributeId = attribute;
    block.row = row;
    block.mode = browseModeOf(kind);
    return block;
}

}  // namespace workbench
