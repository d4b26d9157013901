// The drawing of the detail form's drop-down button (the arrow that opens the enumeration list),
// as points in the button's rectangle: left and top inclusive, right and bottom one past the last
// pixel. The pressed button is drawn the same way.
#pragma once

#include <array>

namespace workbench {

struct DrawPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DrawPoint&) const = default;
};

struct DropDownArrowDrawing {
    // The rectangle is filled with light grey (192, 192, 192) first.
    std::array<DrawPoint, 3> whiteLine;   // a line through the three points
    std::array<DrawPoint, 3> blackLine;   // a line through the three points
    std::array<DrawPoint, 3> triangle;    // filled black, pointing down
};

DropDownArrowDrawing dropDownArrowDrawing(int left, int top, int right, int bottom);

}  // namespace workbench
