// The engine reads of a database browser and its detail form, for one of the two databases of a
// connection: the Service Provider's (the browse cache, with values straight from the Service
// Provider) or the workbench's internal database. The tree and the form read through this
// interface so that headless tests can give them a database of their own.
//
// Every answer is the engine's (or the fixture's) and stays valid until the next read of its kind
// (component, group, attribute, value); null ends a listing or says that nothing was found, and
// the block's status then says why. Window thread only, or a blocking call standing in for it.
#pragma once

#include <cstdint>

#include "engine/dte_info_records.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"

namespace workbench {

// Which database a browser shows.
namespace browse_kind {
inline constexpr int kServiceProvider = 0;  // the browse cache of the connection
inline constexpr int kInternal = 1;         // the internal database of the connection
}  // namespace browse_kind

// The request mode of every browser read: every component is listed (neither is the installed-
// components-only mode 1).
inline constexpr std::uint32_t kSpBrowseMode = 2;
inline constexpr std::uint32_t kInternalBrowseMode = 3;
std::uint32_t browseModeOf(int kind);

class BrowseQueries {
public:
    virtual ~BrowseQueries() = default;

    virtual const DteComponentInfo* firstComponent(DteRequestBlock& block) = 0;
    virtual const DteComponentInfo* nextComponent(DteRequestBlock& block) = 0;
    virtual const DteComponentInfo* findComponent(DteRequestBlock& block) = 0;
    virtual const DteGroupInfo* firstGroup(DteRequestBlock& block) = 0;
    virtual const DteGroupInfo* nextGroup(DteRequestBlock& block) = 0;
    virtual const DteGroupInfo* findGroup(DteRequestBlock& block) = 0;
    virtual const DteAttributeInfo* firstAttribute(DteRequestBlock& block) = 0;
    virtual const DteAttributeInfo* nextAttribute(DteRequestBlock& block) = 0;
    virtual const DteAttributeInfo* findAttribute(DteRequestBlock& block) = 0;

    // The value of the block's attribute in row (block row + 1); null with the status in the
    // block (266: no such row).
    virtual const DteValueRecord* getValue(DteRequestBlock& block) = 0;
    // Stores the value into row (block row + 1); the status.
    virtual DteStatus setValue(DteRequestBlock& block, const DteValueRecord& value) = 0;
};

// The engine's reads of the kind (anything but 1 is the Service Provider's database).
BrowseQueries& linkedBrowseQueries(int kind);

// A query block for the connection and ids, with the row (0 for the first row) and the mode of
// the kind.
DteRequestBlock browseBlock(DteConnection* connection, int kind, std::uint32_t component = 0,
                            std::uint32_t group = 0, std::uint32_t attribute = 0, std::uint32_t row = 0);

}  // namespace workbench
