// Pages of the browse scan's sorted inserts: many records into one list of a database (its
// components, one component's groups or one group's attributes) under one hold of the
// database's write guard, the list found once. Each insert keeps ascending id order as the single
// inserts of database/database.h do (they are one-record pages), and a page of ascending ids takes
// one step per record.
#pragma once

#include <memory>

#include "database/db_lock.h"
#include "database/db_records.h"
#include "pool/keyed_list.h"

class DteDbListInserts {
public:
    DteDbListInserts(const DteDbListInserts&) = delete;
    DteDbListInserts& operator=(const DteDbListInserts&) = delete;

    // 0 when the list is there (made when missing), else why no record can go in (the status
    // that each insert then answers).
    DteStatus status() const { return status_; }

protected:
    DteDbListInserts(DteHandle database, DteStatus duplicate) : guard_(database), duplicate_(duplicate) {}
    // Finds the list (made when the handle slot is 0) or records why there is none.
    void useList(DteHandle& slot, DteHandleType type);
    // Takes the database's own list; false for none.
    bool useComponents(std::shared_ptr<DteKeyedList> list);
    void refuse(DteStatus status) { status_ = status; }
    // 0, the page's duplicate status, status(), or a list failure.
    DteStatus insert(DmiId id, void* record);

private:
    DteDbWriteGuard guard_;
    std::shared_ptr<DteKeyedList> list_;
    DteStatus status_ = 0;
    DteStatus duplicate_;
};

// The database's components: status 0x60000523 for a handle that is no database; an insert
// answers 0x60000501 for no record, 0x6000052B for id 0, 0x60000536 for an id that is there.
class DteDbComponentInserts : public DteDbListInserts {
public:
    explicit DteDbComponentInserts(DteHandle database);
    DteStatus insert(DteComponentRecord* record);
};

// One component's groups: status 0x60000608 for no database, 0x60000524 for no such component,
// 0x60000606 when its group list cannot be made; an insert answers 0x60000539 for no record and
// 0x60000537 for an id that is there.
class DteDbGroupInserts : public DteDbListInserts {
public:
    DteDbGroupInserts(DteHandle database, DmiId componentId);
    DteStatus insert(DteGroupRecord* record);
};

// One group's attributes: as for groups, with 0x60000525 for no such group, 0x6000053A for no
// record and 0x60000538 for an id that is there.
class DteDbAttributeInserts : public DteDbListInserts {
public:
    DteDbAttributeInserts(DteHandle database, DmiId componentId, DmiId groupId);
    DteStatus insert(DteAttributeRecord* record);
};
