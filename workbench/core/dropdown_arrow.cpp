// The drop-down button's lines and arrow.
#include "workbench/dropdown_arrow.h"

namespace workbench {

DropDownArrowDrawing dropDownArrowDrawing(int left, int top, int right, int bottom) {
    DropDownArrowDrawing d;
    d.whiteLine = {DrawPoint{left + 1, bottom - 2}, DrawPoint{left + 1, top + 1}, DrawPoint{right - 2, top + 1}};
    d.blackLine = {DrawPoint{left, bottom - 1}, DrawPoint{right - 1, bottom - 1}, DrawPoint{right - 1, top}};
    // The arrow's centre and half sizes come from the right and bottom edges alone.
    const int cx = right / 2 + 1, cy = bottom / 2 + 1, dx = right / 5, dy = right / 6;
    d.triangle = {DrawPoint{cx - dx, cy - dy}, DrawPoint{cx, cy + dy}, DrawPoint{cx + dx, cy - dy}};
    return d;
}

}  // namespace workbench
