// Reading the record tree of one engine database (the internal database or a browse cache) in
// order: first, next and every component, group and attribute. A read holds the database's read
// guard for its lifetime, so the records it finds stay valid until it ends (it must not change
// the database: a write guard inside it on the same thread is refused).
#pragma once

#include <cstdint>
#include <memory>

#include "database/database.h"
#include "pool/handle_table.h"
#include "pool/keyed_list.h"

class DteDbRead {
public:
    explicit DteDbRead(DteHandle database);
    DteDbRead(const DteDbRead&) = delete;
    DteDbRead& operator=(const DteDbRead&) = delete;

    // False when the handle is not a database (nothing is then found).
    bool isDatabase() const { return list_ != nullptr && guard_.held(); }

    DteComponentRecord* component(DmiId id) const;
    // The first component (with installedOnly: the first installed one); null when none.
    DteComponentRecord* firstComponent(bool installedOnly) const;
    // The component after the one with the id (with installedOnly: the next installed one); null
    // at the end or when no component has the id.
    DteComponentRecord* componentAfter(DmiId id, bool installedOnly) const;
    // Calls visit(record) for each component in database order.
    template <typename Visit>
    void forEachComponent(Visit visit) const
    {
        if (isDatabase()) {
            list_->forEach([&](DteListCell& cell) {
                if (cell.data != nullptr) {
                    visit(*static_cast<DteComponentRecord*>(cell.data));
                }
            });
        }
    }
    std::uint32_t componentCount() const { return isDatabase() ? list_->count() : 0; }

    static DteGroupRecord* group(const DteComponentRecord& component, DmiId id);
    static DteGroupRecord* firstGroup(const DteComponentRecord& component);
    static DteGroupRecord* groupAfter(const DteComponentRecord& component, DmiId id);
    template <typename Visit>
    static void forEachGroup(const DteComponentRecord& component, Visit visit)
    {
        forEachIn<DteGroupRecord>(component.groups, visit);
    }

    static DteAttributeRecord* attribute(const DteGroupRecord& group, DmiId id);
    static DteAttributeRecord* firstAttribute(const DteGroupRecord& group);
    static DteAttributeRecord* attributeAfter(const DteGroupRecord& group, DmiId id);
    template <typename Visit>
    static void forEachAttribute(const DteGroupRecord& group, Visit visit)
    {
        forEachIn<DteAttributeRecord>(group.attributes, visit);
    }

    // The attribute's value in the row (rows from 1); null when it has none.
    static DmiDataUnion* rowValue(const DteAttributeRecord& attribute, std::uint32_t row);

private:
    template <typename Record, typename Visit>
    static void forEachIn(DteHandle handle, Visit visit);

    DteDbReadGuard guard_;
    std::shared_ptr<DteKeyedList> list_;
    DteHandle database_ = 0;
};

template <typename Record, typename Visit>
void DteDbRead::forEachIn(DteHandle handle, Visit visit)
{
    if (auto list = DteLookupHandle(handle)) {
        list->forEach([&](DteListCell& cell) {
            if (cell.data != nullptr) {
                visit(*static_cast<Record*>(cell.data));
            }
        });
    }
}
