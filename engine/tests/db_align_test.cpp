// The alignment of an internal database's component ids with those of the Service Provider's
// browse cache, by a table of cases.
#include <gtest/gtest.h>

#include <vector>

#include "database/database.h"
#include "db_fixture_engine.h"

namespace {

using enginetest::ComponentSpec;

struct Expected {
    DmiId id;
    std::uint16_t installed;
    std::uint32_t follows;  // word 22
};

struct AlignCase {
    const char* name;
    std::vector<ComponentSpec> internal;  // in list order
    std::vector<ComponentSpec> cache;     // in cache order
    std::vector<Expected> after;          // the internal database after, in list order
    std::vector<DmiId> cacheInstalled;    // cache components marked installed
};

// A component of n groups (no group records: only the count matters here).
ComponentSpec c(DmiId id, const char* name, std::uint32_t groups, std::uint16_t installed = 0)
{
    ComponentSpec spec{id, name, installed, {}};
    spec.groupCount = groups;
    return spec;
}

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, IdsFollowTheServiceProvider)
{
    const AlignCase& a = GetParam();
    enginetest::OfflineConnection connection;
    enginetest::appendComponents(connection.internal(), a.internal);
    enginetest::appendComponents(connection.cache(), a.cache);
    ASSERT_EQ(DteDbAlignComponentIds(connection.get()), kDteSuccess);

    DteDbReadGuard guard(connection.internal());
    std::vector<DmiId> ids = enginetest::componentIds(connection.internal());
    ASSERT_EQ(ids.size(), a.after.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const DteComponentRecord* r = DteDbComponent(connection.internal(), ids[i]);
        ASSERT_NE(r, nullptr) << "each cell is keyed by its id";
        EXPECT_EQ(r->id, a.after[i].id);
        EXPECT_EQ(r->installed, a.after[i].installed);
        EXPECT_EQ(r->flags.words[dte_fact::kComponentFollows], a.after[i].follows);
    }
    DteDbReadGuard cacheGuard(connection.cache());
    for (DmiId id : enginetest::componentIds(connection.cache())) {
        const bool marked = std::find(a.cacheInstalled.begin(), a.cacheInstalled.end(), id) != a.cacheInstalled.end();
        EXPECT_EQ(DteDbComponent(connection.cache(), id)->installed, marked ? 1 : 0) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Alignment,
    ::testing::Values(
        AlignCase{"SameNamePairsInOrder",
                  {c(1, "Card", 2), c(2, "Card", 2)},
                  {c(4, "Card", 2), c(6, "Card", 2)},
                  {{4, 1, 1}, {6, 1, 2}},
                  {4, 6}},
        AlignCase{"NoMatchTakesMaxPlusOne",
                  {c(3, "Disk", 1, 1), c(8, "Card", 1)},
                  {c(5, "Card", 2), c(6, "Other", 1)},
                  {{3, 1, 1}, {4, 0, 2}},
                  {}},
        AlignCase{"AnIdTakenByAnInstalledComponentIsPassedOver",
                  {c(5, "Card", 1, 1), c(0, "Card", 1)},
                  {c(5, "Card", 1), c(7, "Card", 1)},
                  {{5, 1, 1}, {7, 1, 2}},
                  {7}},
        AlignCase{"SortedByTheNewIds",
                  {c(1, "B", 1), c(2, "A", 1)},
                  {c(3, "A", 1), c(9, "B", 1)},
                  {{3, 1, 1}, {9, 1, 2}},
                  {3, 9}},
        AlignCase{"ASingleComponentIsTheLast", {c(1, "Solo", 1)}, {}, {{1, 0, 2}}, {}}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

TEST(AlignmentWord22, ReachesGroupsAndAttributes)
{
    enginetest::OfflineConnection connection;
    ComponentSpec first{1, "First", 0, {{1, 1, {}, {{1, DMI_DATATYPE_INTEGER, {1}}}}}};
    ComponentSpec last{2, "Last", 0, {{1, 1, {}, {{1, DMI_DATATYPE_INTEGER, {1}}}}}};
    enginetest::appendComponents(connection.internal(), {first, last});
    ASSERT_EQ(DteDbAlignComponentIds(connection.get()), kDteSuccess);
    DteDbReadGuard guard(connection.internal());
    for (DmiId id : {1u, 2u}) {
        const DteGroupRecord* g = DteDbGroup(connection.internal(), id, 1);
        const std::uint32_t expected = id == 1 ? kDteFactHolds : kDteFactNotEstablished;
        EXPECT_EQ(g->flags.words[dte_fact::kComponentFollows], expected);
        EXPECT_EQ(DteDbAttribute(g, 1)->flags.words[dte_fact::kComponentFollows], expected);
    }
    EXPECT_EQ(DteDbAlignComponentIds(nullptr), dte_status::kNotADatabase);
}

}  // namespace
