// A database for the browser tree's tests without an engine: components, groups and attributes
// held here and answered as the engine's browse queries answer them (first, next after the
// block's id in list order, by id), with a count of the listings and finds made. It holds no
// values: a value read answers 266.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workbench/browse_queries.h"

namespace workbench::test {

struct FixtureAttribute {
    std::uint32_t id = 0;
    std::string name;
};

struct FixtureGroup {
    std::uint32_t id = 0;
    std::string name;
    std::vector<std::uint32_t> keys;
    std::vector<FixtureAttribute> attributes;
};

struct FixtureComponent {
    std::uint32_t id = 0;
    std::string name;
    std::uint16_t installed = 1;
    std::vector<FixtureGroup> groups;
};

class FixtureQueries final : public BrowseQueries {
public:
    std::vector<FixtureComponent> components;
    // Listings started (first reads) of each level, and finds.
    int componentListings = 0, groupListings = 0, attributeListings = 0, finds = 0;

    FixtureComponent* component(std::uint32_t id);
    FixtureGroup* group(std::uint32_t component, std::uint32_t id);

    const DteComponentInfo* firstComponent(DteRequestBlock& b) override;
    const DteComponentInfo* nextComponent(DteRequestBlock& b) override;
    const DteComponentInfo* findComponent(DteRequestBlock& b) override;
    const DteGroupInfo* firstGroup(DteRequestBlock& b) override;
    const DteGroupInfo* nextGroup(DteRequestBlock& b) override;
    const DteGroupInfo* findGroup(DteRequestBlock& b) override;
    const DteAttributeInfo* firstAttribute(DteRequestBlock& b) override;
    const DteAttributeInfo* nextAttribute(DteRequestBlock& b) override;
    const DteAttributeInfo* findAttribute(DteRequestBlock& b) override;
    const DteValueRecord* getValue(DteRequestBlock& b) override;
    DteStatus setValue(DteRequestBlock& b, const DteValueRecord& v) override;

private:
    const DteComponentInfo* answer(DteRequestBlock& b, const FixtureComponent* c);
    const DteGroupInfo* answer(DteRequestBlock& b, std::uint32_t component, const FixtureGroup* g);
    const DteAttributeInfo* answer(DteRequestBlock& b, std::uint32_t component, std::uint32_t group,
                                   const FixtureAttribute* a);

    DteComponentInfo componentInfo_;
    DteGroupInfo groupInfo_;
    std::vector<DteKeyEntry> keys_;
    DteAttributeInfo attributeInfo_;
};

}  // namespace workbench::test
