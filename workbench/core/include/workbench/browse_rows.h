// The row the browse detail form shows and what its buttons may do: the row index of the group
// shown (0 for the first row; the engine reads row index + 1), the last row that a read has found
// to exist, and the states of the value box, Set and the three row buttons.
//
// The row index belongs to the group: it stays while attributes of the same group are shown and
// goes back to the first row when another group or component is shown. The last row is learnt
// when a read answers 266 (no such row) and stays until another group or component is shown.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

namespace workbench {

inline constexpr std::uint32_t kLastRowUnknown = 0xFFFFFFFE;
inline constexpr DteStatus kRowNotFoundStatus = 266;

class BrowseRowCursor {
public:
    std::uint32_t rowIndex() const { return rowIndex_; }
    std::uint32_t lastRow() const { return lastRow_; }

    // The group about to be shown: another component or group starts again at the first row
    // with the last row unknown.
    void showGroup(std::uint32_t component, std::uint32_t group);
    // What a value read answered: 266 steps back to the row before, which becomes the last row;
    // a read of the first row that answers 266 (a table without rows) stays on the first row,
    // with no row after it to step to.
    void afterRead(DteStatus status);

    void firstRow() { rowIndex_ = 0; }
    // Nothing on the first row.
    void prevRow();
    // Not above the last row.
    void nextRow();

    bool atFirstRow() const { return rowIndex_ == 0; }
    bool belowLastRow() const { return rowIndex_ < lastRow_; }

private:
    std::uint32_t component_ = 0;
    std::uint32_t group_ = 0;
    std::uint32_t rowIndex_ = 0;
    std::uint32_t lastRow_ = kLastRowUnknown;
};

// What showing an attribute reads, by its access: read-only and read-write attributes read the
// row's value; a write-only one shows an empty value; the others read nothing.
enum class ValueReading { Read, WriteOnly, Nothing };
ValueReading ValueReadingFor(std::uint32_t access);

// The enabled states of the detail form's controls.
struct DetailControlStates {
    bool valueReadOnly = true;
    bool setEnabled = false;
    bool firstRowEnabled = false;
    bool prevRowEnabled = false;
    bool nextRowEnabled = false;

    bool operator==(const DetailControlStates&) const = default;
};

// An attribute shown: the value box is read-only exactly for a read-only attribute, which
// alone has Set disabled; a group without keys has no row buttons; First Row is always there,
// Prev Row off the first row and Next Row below the last one.
DetailControlStates AttributeControlStates(std::uint32_t access, std::uint32_t keyCount,
                                           const BrowseRowCursor& rows);
// A component or a group shown (or an update that takes the attribute away): nothing to set and
// no rows to step.
DetailControlStates NodeControlStates();

}  // namespace workbench
