// The monitors' line list and its scrolling rules.
#include "workbench/monitor_lines.h"

#include <algorithm>
#include <climits>

namespace workbench {
namespace {

// Holds the monitor's lines and the top line and left column of the window onto them. Adding a
// line jumps to the end, while clearing and resizing pull the position back within the content
// through clampToContent. Keys are translated into scroll codes, and the scroll methods compute a
// new position, limit it and report whether it changed, so a caller can tell if a redraw is
// needed. The bar methods derive the scroll bar state from the same fields.
int clampCount(std::size_t n) { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// Sums are made in long long and narrowed here, so that extreme values are limited to 0 or INT_MAX
// instead of overflowing.
int notBelowZero(long long v) { return v < 1 ? 0 : static_cast<int>(std::min<long long>(v, INT_MAX)); }

}  // namespace

void MonitorLines::add(std::string line) {
    // longest_ only grows until clear(), which is enough because lines are not removed singly. It
    // must be read before the line is moved from.
    longest_ = std::max(longest_, line.size());
    lines_.push_back(std::move(line));
    top_ = lastTopLine();
    clampToContent();
}

void MonitorLines::clear() {
    lines_.clear();
    lines_.shrink_to_fit();
    longest_ = 0;
    clampToContent();
}

void MonitorLines::resize(int width, int height, int lineHeight, int charWidth) {
    // Without a usable line height the earlier page size is kept, which also avoids a division by
    // zero.
    if (lineHeight <= 0) return;
    linesPerPage_ = std::max(0, height / lineHeight);
    charsPerLine_ = charWidth > 0 ? std::max(0, width / charWidth) : 0;
    clampToContent();
}

int MonitorLines::lastTopLine() const {
    const long long count = clampCount(lines_.size());
    // A window less than two lines tall still shows the last line.
    const long long last = count - linesPerPage_ + 1;
    return notBelowZero(std::min(last, count - 1));
}

int MonitorLines::horizontalMaximum() const {
    // The maximum is the full length of the longest line, or 0 if that line fits the window.
    return longest_ > static_cast<std::size_t>(charsPerLine_) ? clampCount(longest_) : 0;
}

void MonitorLines::clampToContent() {
    if (lines_.size() <= static_cast<std::size_t>(linesPerPage_)) top_ = 0;
    top_ = std::min(top_, lastTopLine());
    // A column offset left over from longer lines or a narrower window would hide text that now
    // fits.
    if (horizontalMaximum() == 0) left_ = 0;
}

bool MonitorLines::scrollVertically(ScrollCode code, int thumb) {
    const int last = lastTopLine();
    int top = top_;
    switch (code) {
        case ScrollCode::LineBack: top = notBelowZero(top_ - 1LL); break;
        case ScrollCode::LineForward: top = std::min(top_ + 1, last); break;
        case ScrollCode::PageBack: top = notBelowZero(static_cast<long long>(top_) - linesPerPage_); break;
        case ScrollCode::PageForward:
            top = static_cast<int>(std::min<long long>(static_cast<long long>(top_) + linesPerPage_, last));
            break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: {
            // The thumb is a share of the scroll range, not a line number: halfway along it gives
            // half the line count, then limited to the last top line.
            const long long at = static_cast<long long>(lines_.size()) * std::max(thumb, 0) / kVerticalScrollRange;
            top = static_cast<int>(std::min<long long>(at, last));
            break;
        }
        case ScrollCode::ToStart: top = 0; break;
        case ScrollCode::ToEnd: top = last; break;
        case ScrollCode::EndScroll: break;
    }
    if (top == top_) return false;
    top_ = top;
    return true;
}

bool MonitorLines::scrollHorizontally(ScrollCode code, int thumb) {
    const int max = horizontalMaximum();
    int left = left_;
    switch (code) {
        case ScrollCode::LineBack: left = notBelowZero(static_cast<long long>(left_) - kColumnStep); break;
        case ScrollCode::LineForward: left = std::min(left_ + kColumnStep, max); break;
        case ScrollCode::PageBack: left = notBelowZero(static_cast<long long>(left_) - charsPerLine_); break;
        case ScrollCode::PageForward:
            left = static_cast<int>(std::min<long long>(static_cast<long long>(left_) + charsPerLine_, max));
            break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: left = std::clamp(thumb, 0, max); break;
        case ScrollCode::ToStart: left = 0; break;
        // Stops one page short of the maximum so that the longest line's end fills the window: 100
        // characters with 80 per line gives column 20.
        case ScrollCode::ToEnd: left = notBelowZero(static_cast<long long>(max) - charsPerLine_); break;
        case ScrollCode::EndScroll: break;
    }
    if (left == left_) return false;
    left_ = left;
    return true;
}

bool MonitorLines::pressKey(MonitorKey key, bool control) {
    switch (key) {
        case MonitorKey::PageUp: return scrollVertically(ScrollCode::PageBack);
        case MonitorKey::PageDown: return scrollVertically(ScrollCode::PageForward);
        case MonitorKey::Up: return scrollVertically(ScrollCode::LineBack);
        case MonitorKey::Down: return scrollVertically(ScrollCode::LineForward);
        case MonitorKey::Left: return scrollHorizontally(ScrollCode::LineBack);
        case MonitorKey::Right: return scrollHorizontally(ScrollCode::LineForward);
        case MonitorKey::Home: {
            // Both directions must move, so the horizontal result is stored first; joined directly
            // by ||, a true result would skip the other scroll.
            const bool moved = scrollHorizontally(ScrollCode::ToStart);
            return (control && scrollVertically(ScrollCode::ToStart)) || moved;
        }
        case MonitorKey::End:
            if (control) {
                const bool down = scrollVertically(ScrollCode::ToEnd);
                // With control, End goes to the last lines but back to the first column.
                return scrollHorizontally(ScrollCode::ToStart) || down;
            }
            return scrollHorizontally(ScrollCode::ToEnd);
    }
    return false;
}

ScrollBarState MonitorLines::verticalBar() const {
    if (lines_.size() <= static_cast<std::size_t>(linesPerPage_)) return {};
    // The reverse of the thumb calculation in scrollVertically. The early return above also keeps
    // an empty list from dividing by zero.
    const long long position = static_cast<long long>(top_) * kVerticalScrollRange / static_cast<long long>(lines_.size());
    return {kVerticalScrollRange, static_cast<int>(position)};
}

ScrollBarState MonitorLines::horizontalBar() const {
    const int max = horizontalMaximum();
    if (max == 0) return {};
    return {max, left_};
}

}  // namespace workbench
