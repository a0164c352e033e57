// Where Page Up and Page Down move the selection of a list or a tree, a
// page being the whole rows in view.
#pragma once

#include <algorithm>

namespace ui::detail {

// The row the key selects: the last (Page Down) or first (Page Up) row in
// view, or, from that row or beyond it, a page further, so that the row
// it leaves stays in view at the other end. `current` is the selected
// row, -1 for none; `top` the first row in view; `rows` at least 1.
inline int PageKeyTarget(bool down, int current, int top, int page, int rows)
{
    const int last = rows - 1;
    const int step = std::max(1, page - 1);
    const int first = std::clamp(top, 0, last);
    if (down) {
        const int bottom = std::min(first + std::max(1, page) - 1, last);
        return std::clamp(current >= bottom ? current + step : bottom, 0, last);
    }
    return std::clamp(current >= 0 && current <= first ? current - step : first, 0, last);
}

} // namespace ui::detail
