// The id trees of a browse cache and of a Service Provider, for the tests that compare them.
#include "browse_tree_fixture_engine.h"

#include <gtest/gtest.h>

#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "queries/db_walk.h"

namespace enginetest {

Tree cacheTree(const DteConnection* c)
{
    Tree tree;
    DteDbRead read(c->browseCache.load());
    read.forEachComponent([&](const DteComponentRecord& comp) {
        auto& groups = tree[comp.id];
        DteDbRead::forEachGroup(comp, [&](const DteGroupRecord& g) {
            auto& attributes = groups[g.id];
            DteDbRead::forEachAttribute(g, [&](const DteAttributeRecord& a) { attributes.push_back(a.id); });
        });
    });
    return tree;
}

Tree spTree(DmiHandle h)
{
    Tree tree;
    DmiComponentList* components = nullptr;
    EXPECT_EQ(DmiListComponents(h, 1, 0, 0, 0, 0, &components), 0u);
    for (std::uint32_t i = 0; components != nullptr && i < components->count; ++i) {
        const DmiId c = components->list[i].id;
        auto& groups = tree[c];
        DmiGroupList* gl = nullptr;
        DmiListGroups(h, 1, 0, 0, 0, c, 0, &gl);
        for (std::uint32_t j = 0; gl != nullptr && j < gl->count; ++j) {
            auto& attributes = groups[gl->list[j].id];
            DmiAttributeList* al = nullptr;
            DmiListAttributes(h, 1, 0, 0, 0, c, gl->list[j].id, 0, &al);
            for (std::uint32_t k = 0; al != nullptr && k < al->count; ++k) {
                attributes.push_back(al->list[k].id);
            }
            ReleaseDmiAttributeList(al, 0);
        }
        ReleaseDmiGroupList(gl, 0);
    }
    ReleaseDmiComponentList(components, 0);
    return tree;
}

}  // namespace enginetest
