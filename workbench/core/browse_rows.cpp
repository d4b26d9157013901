// The detail form's row index, last row and control states.
#include "workbench/browse_rows.h"

namespace workbench {

void BrowseRowCursor::showGroup(std::uint32_t component, std::uint32_t group) {
    if (component != component_ || group != group_) {
        rowIndex_ = 0;
        lastRow_ = kLastRowUnknown;
    }
    component_ = component;
    group_ = group;
}

void BrowseRowCursor::afterRead(DteStatus status) {
    if (status != kRowNotFoundStatus) return;
    if (rowIndex_ == 0) {
        // Not even the first row exists: there is nowhere to step back to.
        lastRow_ = 0;
        return;
    }
    --rowIndex_;
    lastRow_ = rowIndex_;
}

void BrowseRowCursor::prevRow() {
    if (rowIndex_ > 0) --rowIndex_;
}

void BrowseRowCursor::nextRow() {
    if (rowIndex_ < lastRow_) ++rowIndex_;
}

ValueReading ValueReadingFor(std::uint32_t access) {
    switch (access) {
        case 1:
        case 2: return ValueReading::Read;
        case 3: return ValueReading::WriteOnly;
        default: return ValueReading::Nothing;
    }
}

DetailControlStates AttributeControlStates(std::uint32_t access, std::uint32_t keyCount,
                                           const BrowseRowCursor& rows) {
    DetailControlStates s;
    s.valueReadOnly = access == 1;
    s.setEnabled = access != 1;
    if (keyCount > 0) {
        s.firstRowEnabled = true;
        s.prevRowEnabled = !rows.atFirstRow();
        s.nextRowEnabled = rows.belowLastRow();
    }
    return s;
}

DetailControlStates NodeControlStates() { return {}; }

}  // namespace workbench
