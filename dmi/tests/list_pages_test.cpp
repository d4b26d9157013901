// Tests of the paging of list replies by the server's bound: a page, "More Data Available",
// and Next after the page's last id.
#include <gtest/gtest.h>

#include <vector>

#include "dmi/dmilink.h"
#include "sp_fixture.h"

namespace {

using dmitest::SpTest;

// The list-reply bound: a client that asks for all entries gets a page and "More Data
// Available", and goes on with Next after the page's last id.
TEST_F(SpTest, ListRepliesArePagedByTheServersBound)
{
    sp_->service().setListPageSize(2);
    struct Case {
        const char* what;
        DmiErrorStatus (*list)(DmiHandle, std::uint32_t mode, DmiId after, std::vector<DmiId>& ids);
    } cases[] = {
        {"groups", [](DmiHandle h, std::uint32_t mode, DmiId after, std::vector<DmiId>& ids) {
             DmiGroupList* l = nullptr;
             const DmiErrorStatus s = DmiListGroups(h, mode, 0, 0, 0, dmitest::kTestComp, after, &l);
             for (std::uint32_t i = 0; l != nullptr && i < l->count; ++i) ids.push_back(l->list[i].id);
             ReleaseDmiGroupList(l, 0);
             return s;
         }},
        {"attributes", [](DmiHandle h, std::uint32_t mode, DmiId after, std::vector<DmiId>& ids) {
             DmiAttributeList* l = nullptr;
             const DmiErrorStatus s = DmiListAttributes(h, mode, 0, 0, 0, dmitest::kTestComp, dmitest::kSettings, after, &l);
             for (std::uint32_t i = 0; l != nullptr && i < l->count; ++i) ids.push_back(l->list[i].id);
             ReleaseDmiAttributeList(l, 0);
             return s;
         }},
    };
    for (const Case& c : cases) {
        std::vector<DmiId> all;
        std::vector<DmiId> page;
        DmiErrorStatus status = c.list(h_, 1, 0, page);
        while (status == 1) {
            ASSERT_EQ(page.size(), 2u) << c.what;
            all.insert(all.end(), page.begin(), page.end());
            const DmiId last = page.back();
            page.clear();
            status = c.list(h_, 2, last, page);
        }
        EXPECT_EQ(status, 0u) << c.what;
        EXPECT_LE(page.size(), 2u) << c.what;
        all.insert(all.end(), page.begin(), page.end());
        std::vector<DmiId> whole;
        sp_->service().setListPageSize(0);
        EXPECT_EQ(c.list(h_, 1, 0, whole), 0u);
        sp_->service().setListPageSize(2);
        EXPECT_EQ(all, whole) << c.what;
        EXPECT_GT(whole.size(), 2u) << c.what;
    }
    DmiComponentList* one = nullptr;
    EXPECT_EQ(DmiListComponents(h_, 1, 1, 0, 0, 0, &one), 1u) << "a smaller maximum count still holds";
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->count, 1u);
    ReleaseDmiComponentList(one, 0);
}

}  // namespace
