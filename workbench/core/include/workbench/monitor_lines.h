// The text monitors' model: an unbounded list of lines in arrival order with the window's
// scroll position over it, driven by scroll-bar codes and keys. No widgets; the monitor views
// mirror it. Window thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace workbench {

// Scroll-bar requests, as a scroll bar reports them.
enum class ScrollCode { LineBack, LineForward, PageBack, PageForward, ThumbPosition, ThumbTrack, ToStart, ToEnd, EndScroll };

// Keys the monitors answer.
enum class MonitorKey { PageUp, PageDown, Up, Down, Left, Right, Home, End };

// One scroll bar's range and thumb position.
struct ScrollBarState {
    int maximum = 0;  // the range runs from 0
    int position = 0;
};

// The vertical bar runs from 0 to this once the lines exceed a page, whatever their number.
inline constexpr int kVerticalScrollRange = 1000;
// Columns a horizontal line step moves.
inline constexpr int kColumnStep = 5;

class MonitorLines {
public:
    std::size_t count() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const std::string& line(std::size_t index) const { return lines_[index]; }
    // Length of the longest line added since the last clear.
    std::size_t longest() const { return longest_; }

    // Appends the line and scrolls to the bottom.
    void add(std::string line);
    // Removes every line; the scroll position returns to the start.
    void clear();

    // Screen metrics: the client size in pixels, the line height and character width. Nothing
    // changes while the line height is not known (0 or less).
    void resize(int width, int height, int lineHeight, int charWidth);
    int linesPerPage() const { return linesPerPage_; }
    int charsPerLine() const { return charsPerLine_; }

    int topLine() const { return top_; }
    int leftColumn() const { return left_; }
    // The largest top line: line count - lines per page + 1, at least 0.
    int lastTopLine() const;

    // A vertical scroll-bar request (thumb: the bar's position for the thumb codes); true when
    // the top line changed.
    bool scrollVertically(ScrollCode code, int thumb = 0);
    // A horizontal request; true when the left column changed.
    bool scrollHorizontally(ScrollCode code, int thumb = 0);
    // A key, with the Control key held or not; true when the position changed.
    bool pressKey(MonitorKey key, bool control);

    // The bars as the window shows them after any change: vertical 0 to 1000 with the thumb at
    // top line x 1000 / line count once the lines exceed a page; horizontal 0 to the longest
    // line with the thumb at the left column once it is longer than the window is wide; both
    // 0 to 0 (and the position back at the start) otherwise.
    ScrollBarState verticalBar() const;
    ScrollBarState horizontalBar() const;

private:
    int horizontalMaximum() const;
    // Back to the start of an axis whose content fits the window.
    void clampToContent();

    std::vector<std::string> lines_;
    std::size_t longest_ = 0;
    int linesPerPage_ = 0;
    int charsPerLine_ = 0;
    int top_ = 0;
    int left_ = 0;
};

}  // namespace workbench
