// "SysListView32" in report mode and its "SysHeader32". The header holds
// the columns; the list creates it as its first child and asks it for the
// column layout. Columns wider than the list scroll sideways: the header
// then lies that far to the left of the list, so its own coordinates stay
// those of its columns. A column's right divider can be dragged, and a
// double click on it fits the column to its texts.
#include "control_support.h"
#include "page_keys.h"

#include "platform/ui/list_view.h"
#include "platform/ui/ui_thread.h"

#include <algorithm>

namespace ui::detail {
namespace {

// The header strip's height in pixels. Unless LVS_NOCOLUMNHEADER is set, the rows start this far
// below the top of the list.
constexpr int kHeaderHeight = 20;
constexpr int kItemHeight = 17;
constexpr int kCheckBoxSide = 16;
// The list's scroll bars, as thick as the platform's.
constexpr int kScrollBarExtent = 17;
// A step of the horizontal scroll bar's arrows.
constexpr int kHorizontalLine = 16;
// How far from a divider a press still takes it, each side.
constexpr int kDividerReach = 4;

// One column. width is never negative, because applyHeaderItem clamps it. Column lefts are not
// stored; they are sums of the widths before them.
struct HeaderItem {
    std::wstring text;
    int width = 0;
    int format = 0;
    int image = 0;
    LPARAM data = 0;
};

// The columns of a header in display order; index i is column i of the list that owns it. tracking
// is -1 when no divider is being dragged.
struct HeaderState : ControlState {
    std::vector<HeaderItem> items;
    HIMAGELIST images = nullptr;
    // While the user drags a divider: its column, and where on the
    // divider the press was (the pointer minus the divider).
    int tracking = -1;
    int grab = 0;
};

// texts can be shorter than the column count. Every reader treats a missing sub-item as an empty
// text.
struct Row {
    std::vector<std::wstring> texts;  // sub-items by column
    UINT state = 0;
    int image = 0;
    LPARAM data = 0;
};

// header is the SysHeader32 child made at WM_CREATE. topIndex is the first row shown, and scrollX
// is the sideways scroll in pixels, kept in range by placeHeader. extended holds LVS_EX_ bits.
struct ListState : ControlState {
    HWND header = nullptr;
    std::vector<Row> rows;
    DWORD extended = 0;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    HIMAGELIST normalImages = nullptr;
    int topIndex = 0;
    int scrollX = 0;
};

// Code below fetches these again after sending a notification and checks for null, since the
// parent runs in between.
ListState* listOf(HWND window) { return StateOf<ListState>(window); }
HeaderState* headerOf(HWND window) { return StateOf<HeaderState>(window); }

// Fills hwndFrom, idFrom and code, so callers set only the rest of the structure. The message is
// sent to the parent synchronously and the parent's answer is returned; with no parent, 0 is
// returned.
LRESULT notify(HWND window, UINT code, NMHDR& header)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->parent == nullptr)
        return 0;
    header.hwndFrom = window;
    header.idFrom = static_cast<UINT_PTR>(record->id);
    header.code = code;
    return SendMessageW(record->parent, WM_NOTIFY, static_cast<WPARAM>(record->id), reinterpret_cast<LPARAM>(&header));
}

RECT clientOf(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return client;
}

// --- header ---

int headerHitTest(HeaderState& h, LONG x)
{
    // Walks the columns left to right, summing widths, and returns the column whose [left, left +
    // width) holds x. Zero-width columns are never hit. For example, with widths 50, 0 and 30, x =
    // 60 gives column 2, and x = 80 or more gives -1.
    LONG left = 0;
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        if (x >= left && x < left + h.items[i].width)
            return static_cast<int>(i);
        left += h.items[i].width;
    }
    return -1;
}

RECT headerItemRect(HeaderState& h, int index)
{
    // The caller must pass a valid index; the loop and the last access do not check it.
    LONG left = 0;
    for (int i = 0; i < index; ++i)
        left += h.items[static_cast<std::size_t>(i)].width;
    return RECT{left, 0, left + h.items[static_cast<std::size_t>(index)].width, kHeaderHeight};
}

// Left of a divider takes the column it ends; right of it the last column
// ending there, so a column narrowed to nothing can be widened again.
int dividerAt(HeaderState& h, LONG x)
{
    // Example with widths 50, 0 and 30, whose dividers end at 50, 50 and 80. At x = 47, only
    // column 0 is "before" it. At x = 52, columns 0 and 1 are both "after" it and the loop keeps
    // the later one, 1, so the zero-width column can be dragged open.
    int before = -1;
    int after = -1;
    LONG right = 0;
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        right += h.items[i].width;
        if (x >= right - kDividerReach && x < right && before < 0)
            before = static_cast<int>(i);
        if (x >= right && x < right + kDividerReach)
            after = static_cast<int>(i);
    }
    // A hit right of a divider wins over one left of a divider.
    return after >= 0 ? after : before;
}

// The divider under a mouse message's point, or -1.
int dividerUnder(HeaderState& h, LPARAM lParam) { return dividerAt(h, static_cast<SHORT>(LOWORD(lParam))); }

// Sets a column's width and tells the header's parent, as HDM_SETITEMW
// does.
void setHeaderWidth(HWND window, int index, int width)
{
    // Going through HDM_SETITEMW sends HDN_ITEMCHANGEDW to the list, which then moves the header
    // and redraws.
    HDITEMW item;
    item.mask = HDI_WIDTH;
    item.cxy = width;
    SendMessageW(window, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Reports a column and its current width to the parent and returns the parent's answer. For
// HDN_BEGINTRACKW, a non-zero answer refuses the drag.
LRESULT notifyTrack(HWND window, UINT code, int index)
{
    HeaderState* h = headerOf(window);
    HDITEMW item;
    item.mask = HDI_WIDTH;
    if (index >= 0 && index < static_cast<int>(h->items.size()))
        item.cxy = h->items[static_cast<std::size_t>(index)].width;
    NMHEADERW nm;
    nm.iItem = index;
    nm.pitem = &item;
    return notify(window, code, nm.hdr);
}

void endTracking(HWND window)
{
    // tracking is cleared before the notification, so a second call, or a message sent while the
    // parent handles it, finds nothing to end and HDN_ENDTRACKW goes out once.
    HeaderState* h = headerOf(window);
    const int index = h->tracking;
    if (index < 0)
        return;
    h->tracking = -1;
    notifyTrack(window, HDN_ENDTRACKW, index);
}

void copyHeaderItem(const HeaderItem& item, HDITEMW& out)
{
    // Only the fields named in the caller's mask are written. Text is copied by CopyText into the
    // caller's buffer of cchTextMax characters.
    if ((out.mask & HDI_WIDTH) != 0)
        out.cxy = item.width;
    if ((out.mask & HDI_TEXT) != 0)
        CopyText(item.text, out.pszText, out.cchTextMax);
    if ((out.mask & HDI_FORMAT) != 0)
        out.fmt = item.format;
    if ((out.mask & HDI_IMAGE) != 0)
        out.iImage = item.image;
    if ((out.mask & HDI_LPARAM) != 0)
        out.lParam = item.data;
}

void applyHeaderItem(HeaderItem& item, const HDITEMW& in)
{
    // A negative width becomes 0, and a null text becomes empty.
    if ((in.mask & HDI_WIDTH) != 0)
        item.width = std::max(0, in.cxy);
    if ((in.mask & HDI_TEXT) != 0)
        item.text = in.pszText == nullptr ? L"" : in.pszText;
    if ((in.mask & HDI_FORMAT) != 0)
        item.format = in.fmt;
    if ((in.mask & HDI_IMAGE) != 0)
        item.image = in.iImage;
    if ((in.mask & HDI_LPARAM) != 0)
        item.data = in.lParam;
}

} // namespace

LRESULT HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<HeaderState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(headerOf(window)->items.size());
    case HDM_INSERTITEMW: {
        auto* h = headerOf(window);
        const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (in == nullptr)
            return -1;
        // An index past the end appends. For example, with 3 columns, wParam 10 inserts at 3 and
        // returns 3.
        const int index = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(h->items.size()));
        HeaderItem item;
        applyHeaderItem(item, *in);
        h->items.insert(h->items.begin() + index, std::move(item));
        NotifyChanged(window, WindowChange::Content);
        return index;
    }
    case HDM_DELETEITEM: {
        auto* h = headerOf(window);
        const auto index = static_cast<std::size_t>(wParam);
        // An index out of range changes nothing and returns FALSE.
        if (index >= h->items.size())
            return FALSE;
        h->items.erase(h->items.begin() + static_cast<std::ptrdiff_t>(index));
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case HDM_GETITEMW:
    case HDM_SETITEMW: {
        auto* h = headerOf(window);
        auto* item = reinterpret_cast<HDITEMW*>(lParam);
        const auto index = static_cast<std::size_t>(wParam);
        if (item == nullptr || index >= h->items.size())
            return FALSE;
        if (message == HDM_GETITEMW) {
            copyHeaderItem(h->items[index], *item);
        } else {
            // Only a set notifies the parent, passing the caller's own item. A get only copies
            // out.
            applyHeaderItem(h->items[index], *item);
            NotifyChanged(window, WindowChange::Content);
            NMHEADERW nm;
            nm.iItem = static_cast<int>(index);
            nm.pitem = item;
            notify(window, HDN_ITEMCHANGEDW, nm.hdr);
        }
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        auto* h = headerOf(window);
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr || wParam >= h->items.size())
            return FALSE;
        *rect = headerItemRect(*h, static_cast<int>(wParam));
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        auto* h = headerOf(window);
        // The previous handle is given back to the caller and is not freed here.
        HIMAGELIST previous = h->images;
        h->images = reinterpret_cast<HIMAGELIST>(lParam);
        NotifyChanged(window, WindowChange::Content);
        return reinterpret_cast<LRESULT>(previous);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(headerOf(window)->images);
    case WM_LBUTTONDOWN: {
        if (!AcceptsInput(window))
            return 0;
        HeaderState* h = headerOf(window);
        const LONG x = static_cast<SHORT>(LOWORD(lParam));
        // A press near a divider starts a drag instead of a column click.
        if (const int divider = dividerUnder(*h, lParam); divider >= 0) {
            // The parent may refuse the drag.
            if (notifyTrack(window, HDN_BEGINTRACKW, divider) != 0)
                return 0;
            // The parent's handling of HDN_BEGINTRACKW may have destroyed the header, so its state
            // is fetched again.
            h = headerOf(window);
            if (h == nullptr)
                return 0;
            h->tracking = divider;
            // For example, if column 1 spans 50..80 and the press is at x = 78, grab is -2. A
            // later pointer at x = 100 then gives the width 100 + 2 - 50 = 52, so the divider
            // keeps its offset from the pointer.
            h->grab = static_cast<int>(x - headerItemRect(*h, divider).right);
            return 0;
        }
        const int index = headerHitTest(*h, x);
        if (index < 0)
            return 0;
        NMHEADERW nm;
        nm.iItem = index;
        notify(window, HDN_ITEMCLICKW, nm.hdr);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        HeaderState* h = headerOf(window);
        // The tracked column may have been deleted during the drag; the drag is then dropped
        // without HDN_ENDTRACKW.
        if (h->tracking < 0 || h->tracking >= static_cast<int>(h->items.size())) {
            h->tracking = -1;
            return 0;
        }
        // A move without the button is a release that never came.
        if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) == 0) {
            endTracking(window);
            return 0;
        }
        const LONG x = static_cast<SHORT>(LOWORD(lParam));
        const LONG left = headerItemRect(*h, h->tracking).left;
        // Dragging left past the column's left edge gives width 0, never a negative one.
        const int width = static_cast<int>(std::max<LONG>(0, x - h->grab - left));
        // A move that keeps the width sends no HDN_ITEMCHANGEDW.
        if (width != h->items[static_cast<std::size_t>(h->tracking)].width)
            setHeaderWidth(window, h->tracking, width);
        if (message == WM_LBUTTONUP)
            endTracking(window);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        if (!AcceptsInput(window))
            return 0;
        // Only the parent hears of it. A list answers by fitting the column to its texts.
        const int divider = dividerUnder(*headerOf(window), lParam);
        if (divider < 0)
            return 0;
        NMHEADERW nm;
        nm.iItem = divider;
        notify(window, HDN_DIVIDERDBLCLICKW, nm.hdr);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

namespace {

int columnCount(ListState& s)
{
    // Without a header, the list has no columns.
    return s.header == nullptr ? 0 : static_cast<int>(headerOf(s.header)->items.size());
}

int headerHeight(HWND window)
{
    // LVS_NOCOLUMNHEADER puts the rows at the top, even though the header window still exists.
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr && (record->style & LVS_NOCOLUMNHEADER) != 0 ? 0 : kHeaderHeight;
}

int contentWidth(ListState& s)
{
    // The width of all columns together, which is what scrolls sideways.
    int width = 0;
    if (s.header != nullptr)
        for (const HeaderItem& column : headerOf(s.header)->items)
            width += column.width;
    return width;
}

// What the scroll bars leave of the list. Each bar shows when what it
// scrolls does not fit; one bar can make the other needed.
struct Geometry {
    // content is the total column width. viewWidth is the client width less any vertical bar.
    // pageRows is the number of whole rows shown, at least 1.
    int content = 0;
    int viewWidth = 0;
    int pageRows = 1;
    bool vertical = false;
    bool horizontal = false;
};

Geometry geometryOf(HWND window, ListState& s)
{
    const RECT client = clientOf(window);
    const int width = static_cast<int>(client.right - client.left);
    const int height = static_cast<int>(client.bottom - client.top) - headerHeight(window);
    const int rows = static_cast<int>(s.rows.size());
    Geometry g;
    g.content = contentWidth(s);
    // Two passes settle the bars, because a bar can only make the other one needed. Example:
    // client 200 x 100, header 20, content 190, 5 rows. Pass 1 finds no horizontal bar (190 <=
    // 200) but a vertical one (5 > 80/17 = 4). Pass 2 then has 183 across, so a horizontal bar
    // appears, and 63 down, so 3 rows fit. The result is viewWidth 183 and pageRows 3.
    for (int pass = 0; pass < 2; ++pass) {
        const int across = width - (g.vertical ? kScrollBarExtent : 0);
        const int down = height - (g.horizontal ? kScrollBarExtent : 0);
        g.horizontal = g.content > across;
        // The max keeps a list too short for one row from counting 0 rows per page.
        g.vertical = rows > std::max(1, down / kItemHeight);
    }
    g.viewWidth = std::max(0, width - (g.vertical ? kScrollBarExtent : 0));
    g.pageRows = std::max(1, (height - (g.horizontal ? kScrollBarExtent : 0)) / kItemHeight);
    return g;
}

int rowsPerPage(HWND window) { return geometryOf(window, *listOf(window)).pageRows; }

// Keeps the horizontal position inside the columns and the header over
// them, shifted by it.
void placeHeader(HWND window)
{
    // Clamps scrollX to [0, content - viewWidth], then puts the header at -scrollX with its right
    // edge at the view's edge. For example, scrollX 40 and viewWidth 183 give a header at x = -40
    // that is 223 wide.
    ListState* s = listOf(window);
    if (s == nullptr || s->header == nullptr)
        return;
    const Geometry g = geometryOf(window, *s);
    s->scrollX = std::clamp(s->scrollX, 0, std::max(0, g.content - g.viewWidth));
    // A child's rectangle is in its parent's client coordinates.
    RECT now;
    GetWindowRect(s->header, &now);
    // MoveWindow is called only when the rectangle differs, so repeated calls do not repaint for
    // nothing.
    const RECT wanted{-s->scrollX, 0, g.viewWidth, kHeaderHeight};
    if (now.left != wanted.left || now.top != wanted.top || now.right != wanted.right || now.bottom != wanted.bottom)
        MoveWindow(s->header, static_cast<int>(wanted.left), 0, static_cast<int>(wanted.right - wanted.left),
                   kHeaderHeight, TRUE);
}

bool validRow(ListState& s, int index) { return index >= 0 && index < static_cast<int>(s.rows.size()); }

// Lays out a row in the list's client coordinates as a backend draws it. The row spans at least to
// the client's right edge. There is one cell per column, and texts are padded to the column count.
// The caller must pass a valid row and the list must have a header.
ListRow layoutRow(HWND window, ListState& s, int index)
{
    const Row& row = s.rows[static_cast<std::size_t>(index)];
    const RECT client = clientOf(window);
    ListRow r;
    r.index = index;
    r.texts = row.texts;
    r.state = row.state;
    // The state image index sits in bits 12..15 of the state. Check boxes use 1 for unchecked and
    // 2 for checked, as toggleCheck shows.
    r.stateImage = static_cast<int>((row.state & LVIS_STATEIMAGEMASK) >> 12);
    r.image = row.image;
    // Rows above topIndex get tops above the header. For example, header 20, topIndex 2 and index
    // 5 give a top of 20 + 3 * 17 = 71.
    const LONG top = headerHeight(window) + (index - s.topIndex) * kItemHeight;
    LONG left = -s.scrollX;
    r.row = RECT{left, top, std::max<LONG>(client.right, contentWidth(s) - s.scrollX), top + kItemHeight};
    const auto& columns = headerOf(s.header)->items;
    r.texts.resize(columns.size());
    for (const HeaderItem& column : columns) {
        r.cells.push_back(RECT{left, top, left + column.width, top + kItemHeight});
        left += column.width;
    }
    // The check box, then the icon, start 2 pixels into the first column and scroll sideways with
    // the cells.
    LONG x = 2 - s.scrollX;
    if ((s.extended & LVS_EX_CHECKBOXES) != 0) {
        r.stateIcon = RECT{x, top, x + kCheckBoxSide, top + kItemHeight};
        x += kCheckBoxSide + 2;
    }
    if (s.smallImages != nullptr) {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(s.smallImages, &width, &height);
        r.icon = RECT{x, top, x + width, top + kItemHeight};
    }
    return r;
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Points outside the client area, or over the header, get only side flags and iItem -1. Otherwise
// the row comes from y, and the flags then tell the check box, icon or label apart. iSubItem names
// the column under x.
void hitTest(HWND window, ListState& s, LVHITTESTINFO& info)
{
    info.flags = 0;
    info.iItem = -1;
    info.iSubItem = 0;
    const RECT client = clientOf(window);
    if (info.pt.x < 0)
        info.flags |= LVHT_TOLEFT;
    if (info.pt.x >= client.right)
        info.flags |= LVHT_TORIGHT;
    if (info.pt.y < headerHeight(window))
        info.flags |= LVHT_ABOVE;
    if (info.pt.y >= client.bottom)
        info.flags |= LVHT_BELOW;
    if (info.flags != 0)
        return;
    // y is below the header here, so the division cannot go negative. For example, y = 71, header
    // 20 and topIndex 2 give row 2 + 51/17 = 5.
    const int index = s.topIndex + static_cast<int>(info.pt.y - headerHeight(window)) / kItemHeight;
    if (!validRow(s, index)) {
        info.flags = LVHT_NOWHERE;
        return;
    }
    const ListRow r = layoutRow(window, s, index);
    info.iItem = index;
    if (inside(r.stateIcon, info.pt))
        info.flags = LVHT_ONITEMSTATEICON;
    else if (inside(r.icon, info.pt))
        info.flags = LVHT_ONITEMICON;
    else
        info.flags = LVHT_ONITEMLABEL;
    for (std::size_t c = 0; c < r.cells.size(); ++c)
        if (info.pt.x >= r.cells[c].left && info.pt.x < r.cells[c].right)
            info.iSubItem = static_cast<int>(c);
    // Right of the last column, a list without full-row selection reports LVHT_NOWHERE, but iItem
    // keeps the row.
    if (info.pt.x >= (r.cells.empty() ? 0 : r.cells.back().right) && (s.extended & LVS_EX_FULLROWSELECT) == 0)
        info.flags = LVHT_NOWHERE;
}

// Changes a row's state and tells the parent when it changed.
void setRowState(HWND window, int index, UINT state, UINT mask)
{
    ListState* s = listOf(window);
    if (!validRow(*s, index))
        return;
    Row& row = s->rows[static_cast<std::size_t>(index)];
    const UINT old = row.state;
    // Only bits under the mask change. For example, an old state of SELECTED | FOCUSED with state
    // 0 and mask SELECTED gives FOCUSED. An unchanged state sends no LVN_ITEMCHANGED.
    const UINT changed = (old & ~mask) | (state & mask);
    if (changed == old)
        return;
    row.state = changed;
    NotifyChanged(window, WindowChange::Content);
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.uNewState = changed;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = row.data;
    notify(window, LVN_ITEMCHANGED, nm.hdr);
}

void setStateAll(HWND window, UINT state, UINT mask)
{
    // The list is fetched again on each step because the parent's handling of each notification
    // can change the rows.
    for (int i = 0; validRow(*listOf(window), i); ++i)
        setRowState(window, i, state, mask);
}

// Accepts only an item with iSubItem 0 and returns the index used, or -1. The index is clamped, so
// any value past the end appends.
LRESULT insertRow(HWND window, const LVITEMW* item)
{
    ListState* s = listOf(window);
    if (item == nullptr || item->iSubItem != 0)
        return -1;
    const int index = std::clamp(item->iItem, 0, static_cast<int>(s->rows.size()));
    Row row;
    row.texts.resize(static_cast<std::size_t>(std::max(1, columnCount(*s))));
    // A pszText of -1 (the callback marker) is not stored, and the text stays empty.
    if ((item->mask & LVIF_TEXT) != 0 && item->pszText != nullptr && item->pszText != reinterpret_cast<LPWSTR>(-1))
        row.texts[0] = item->pszText;
    if ((item->mask & LVIF_IMAGE) != 0)
        row.image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0)
        row.data = item->lParam;
    if ((item->mask & LVIF_STATE) != 0)
        row.state = item->state & item->stateMask;
    // Rows of a list with check boxes start unchecked.
    if ((s->extended & LVS_EX_CHECKBOXES) != 0 && (row.state & LVIS_STATEIMAGEMASK) == 0)
        row.state |= 1u << 12;
    // Inserting moves every later row down one index.
    s->rows.insert(s->rows.begin() + index, std::move(row));
    // One more row can bring the vertical bar, which narrows the view and changes the scroll
    // range.
    placeHeader(window);
    NotifyChanged(window, WindowChange::Content);
    return index;
}

LRESULT getRow(ListState& s, LVITEMW* item)
{
    // Fills only what the caller's mask asks for. A missing sub-item reads as empty, and the state
    // is masked by the caller's stateMask.
    if (item == nullptr || !validRow(s, item->iItem))
        return FALSE;
    const Row& row = s.rows[static_cast<std::size_t>(item->iItem)];
    if ((item->mask & LVIF_TEXT) != 0) {
        const auto sub = static_cast<std::size_t>(item->iSubItem);
        CopyText(sub < row.texts.size() ? row.texts[sub] : std::wstring(), item->pszText, item->cchTextMax);
    }
    if ((item->mask & LVIF_IMAGE) != 0)
        item->iImage = row.image;
    if ((item->mask & LVIF_PARAM) != 0)
        item->lParam = row.data;
    if ((item->mask & LVIF_STATE) != 0)
        item->state = row.state & item->stateMask;
    return TRUE;
}

LRESULT setRow(HWND window, const LVITEMW* item)
{
    ListState* s = listOf(window);
    // A sub-item past the row's texts grows them, so any column index can be set.
    if (item == nullptr || !validRow(*s, item->iItem) || item->iSubItem < 0)
        return FALSE;
    Row& row = s->rows[static_cast<std::size_t>(item->iItem)];
    if ((item->mask & LVIF_TEXT) != 0) {
        const auto sub = static_cast<std::size_t>(item->iSubItem);
        if (sub >= row.texts.size())
            row.texts.resize(sub + 1);
        row.texts[sub] = item->pszText == nullptr ? L"" : item->pszText;
    }
    if ((item->mask & LVIF_IMAGE) != 0)
        row.image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0)
        row.data = item->lParam;
    NotifyChanged(window, WindowChange::Content);
    // The state goes last through setRowState, so LVN_ITEMCHANGED sees the new texts and data.
    if ((item->mask & LVIF_STATE) != 0)
        setRowState(window, item->iItem, item->state, item->stateMask);
    return TRUE;
}

LRESULT nextRow(ListState& s, int start, UINT flags)
{
    // The search starts after start, so start -1 begins at row 0. With both flags a row needs both
    // bits; with neither, the next row is returned. For example, rows 1 and 4 selected and start 1
    // give 4.
    for (int i = std::max(start + 1, 0); validRow(s, i); ++i) {
        const UINT state = s.rows[static_cast<std::size_t>(i)].state;
        if ((flags & LVNI_SELECTED) != 0 && (state & LVIS_SELECTED) == 0)
            continue;
        if ((flags & LVNI_FOCUSED) != 0 && (state & LVIS_FOCUSED) == 0)
            continue;
        return i;
    }
    return -1;
}

// Scrolls as little as needed. For example, page 3, topIndex 0 and index 5 give topIndex 3. The
// clamp then keeps the last page full where the rows allow it.
void ensureVisible(HWND window, ListState& s, int index)
{
    const int page = rowsPerPage(window);
    if (index < s.topIndex)
        s.topIndex = index;
    else if (index >= s.topIndex + page)
        s.topIndex = index - page + 1;
    s.topIndex = std::clamp(s.topIndex, 0, std::max(0, static_cast<int>(s.rows.size()) - page));
}

NMITEMACTIVATE activation(int index, int subItem, POINT pt)
{
    NMITEMACTIVATE nm;
    nm.iItem = index;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    return nm;
}

void toggleCheck(HWND window, int index)
{
    ListState* s = listOf(window);
    if (!validRow(*s, index))
        return;
    // State image 2 becomes 1 and anything else becomes 2, so a row with no state image becomes
    // checked.
    const UINT image = (s->rows[static_cast<std::size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
    setRowState(window, index, (image == 2 ? 1u : 2u) << 12, LVIS_STATEIMAGEMASK);
}

// A click selects the row alone (nothing on empty space), then tells the
// parent, then flips a check box that was hit.
void click(HWND window, POINT pt)
{
    ListState* s = listOf(window);
    LVHITTESTINFO hit;
    hit.pt = pt;
    hitTest(window, *s, hit);
    // Other rows lose selection and focus first, so each LVN_ITEMCHANGED shows at most one
    // selected row. A click on empty space leaves none selected.
    for (int i = 0; validRow(*listOf(window), i); ++i)
        if (i != hit.iItem)
            setRowState(window, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (hit.iItem >= 0)
        setRowState(window, hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMITEMACTIVATE nm = activation(hit.iItem, hit.iSubItem, pt);
    notify(window, NM_CLICK, nm.hdr);
    // The parent's NM_CLICK handling may have destroyed the list, so it is fetched again before
    // the check box flips.
    s = listOf(window);
    if (s != nullptr && (hit.flags & LVHT_ONITEMSTATEICON) != 0 && (s->extended & LVS_EX_CHECKBOXES) != 0)
        toggleCheck(window, hit.iItem);
}

void keyDown(HWND window, WPARAM key)
{
    ListState* s = listOf(window);
    // The focused row is the first one with LVIS_FOCUSED, or -1.
    const int focused = static_cast<int>(nextRow(*s, -1, LVNI_FOCUSED));
    const int rows = static_cast<int>(s->rows.size());
    int target = -1;
    switch (key) {
    case VK_SPACE:
        if ((s->extended & LVS_EX_CHECKBOXES) != 0 && focused >= 0)
            toggleCheck(window, focused);
        return;
    case VK_UP:
    case VK_DOWN:
        // With no focused row, up and down both go to row 0. Up from row 0 gives -1, which
        // validRow rejects below.
        target = focused < 0 ? 0 : focused + (key == VK_UP ? -1 : 1);
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = rows - 1;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (rows > 0)
            target = PageKeyTarget(key == VK_NEXT, focused, s->topIndex, rowsPerPage(window), rows);
        break;
    default:
        return;
    }
    if (!validRow(*s, target))
        return;
    // The row the key moved to becomes the one selected, and is scrolled
    // into view even when it was selected already.
    for (int i = 0; validRow(*listOf(window), i); ++i)
        if (i != target)
            setRowState(window, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    setRowState(window, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s = listOf(window);
    // The notifications sent above may have removed the list or the row.
    if (s == nullptr || !validRow(*s, target))
        return;
    const int top = s->topIndex;
    ensureVisible(window, *s, target);
    if (s->topIndex != top)
        NotifyChanged(window, WindowChange::Content);
}

// SHORT keeps coordinates left of or above the list negative.
POINT pointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

int textWidth(HWND window, const std::wstring& text)
{
    // Uses the font WM_GETFONT reports, measured by the current backend when there is one, else by
    // GenericTextWidth.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    Backend* backend = CurrentBackend();
    return backend != nullptr ? backend->TextWidth(font, false, text) : GenericTextWidth(text);
}

// The width that shows a column's texts whole, as a backend draws them
// (ui::kListCellMargin): the widest cell's, or the header's when `header`
// is set and it is wider, or when no cell has a text.
int fittingWidth(HWND window, ListState& s, int column, bool header)
{
    // The same column index is used for the rows' texts and the header's items.
    const auto index = static_cast<std::size_t>(column);
    // The first column's text follows its check box and icon.
    int lead = 2 * kListCellMargin;
    if (column == 0) {
        lead = 2 + 2 * kListFirstCellMargin;
        if ((s.extended & LVS_EX_CHECKBOXES) != 0)
            lead += kCheckBoxSide + 2;
        int width = 0;
        int height = 0;
        if (s.smallImages != nullptr && ImageList_GetIconSize(s.smallImages, &width, &height))
            lead += width;
    }
    // -1 marks "no text seen", so an empty column takes the header's width even when header is
    // false. The result is never negative.
    int widest = -1;
    for (const Row& row : s.rows)
        if (index < row.texts.size() && !row.texts[index].empty())
            widest = std::max(widest, lead + textWidth(window, row.texts[index]));
    if (header || widest < 0) {
        const HeaderState* h = headerOf(s.header);
        if (h != nullptr && index < h->items.size()) {
            const HeaderItem& item = h->items[index];
            int width = 2 * kListCellMargin + textWidth(window, item.text);
            int imageWidth = 0;
            int imageHeight = 0;
            if ((item.format & HDF_IMAGE) != 0 && h->images != nullptr &&
                ImageList_GetIconSize(h->images, &imageWidth, &imageHeight))
                width += kHeaderImageMargin + imageWidth;
            widest = std::max(widest, width);
        }
    }
    return std::max(0, widest);
}

void scrollSideways(HWND window, WPARAM request)
{
    ListState* s = listOf(window);
    // The geometry is taken before the move; only SB_RIGHT uses it.
    const Geometry g = geometryOf(window, *s);
    switch (LOWORD(request)) {
    case SB_LINELEFT: s->scrollX -= kHorizontalLine; break;
    case SB_LINERIGHT: s->scrollX += kHorizontalLine; break;
    case SB_THUMBPOSITION:
    // The thumb position comes from 16 bits of wParam.
    case SB_THUMBTRACK: s->scrollX = HIWORD(request); break;
    case SB_LEFT: s->scrollX = 0; break;
    // content is past the range; placeHeader then clamps it to content - viewWidth, the rightmost
    // position.
    case SB_RIGHT: s->scrollX = g.content; break;
    default: break;
    }
    // Any request, even one not handled above, re-clamps scrollX and places the header.
    placeHeader(window);
    NotifyChanged(window, WindowChange::Content);
}

} // namespace

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<ListState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CREATE: {
        const RECT client = clientOf(window);
        // The header starts across the whole client width. placeHeader sets its real place once
        // rows, columns or the size change.
        HWND header = CreateWindowExW(0, L"SysHeader32", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, kHeaderHeight,
                                      window, nullptr, nullptr, nullptr);
        // Returning -1 from WM_CREATE makes the list's creation fail when the header cannot be
        // made.
        if (header == nullptr)
            return -1;
        listOf(window)->header = header;
        return 0;
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(listOf(window)->header);
    case LVM_INSERTCOLUMNW: {
        ListState* s = listOf(window);
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (column == nullptr)
            return -1;
        HDITEMW item;
        item.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT;
        item.fmt = (column->mask & LVCF_FMT) != 0 ? column->fmt : LVCFMT_LEFT;
        item.cxy = (column->mask & LVCF_WIDTH) != 0 ? column->cx : 0;
        item.pszText = (column->mask & LVCF_TEXT) != 0 ? column->pszText : nullptr;
        // The header clamps and inserts the column. Rows get an empty sub-item at that index only
        // when they already reach it; shorter rows stay short and read empty.
        const auto index = static_cast<int>(SendMessageW(s->header, HDM_INSERTITEMW, wParam, reinterpret_cast<LPARAM>(&item)));
        if (index >= 0)
            for (Row& row : s->rows)
                if (index > 0 && static_cast<std::size_t>(index) <= row.texts.size())
                    row.texts.insert(row.texts.begin() + index, std::wstring());
        placeHeader(window);
        NotifyChanged(window, WindowChange::Content);
        return index;
    }
    case LVM_DELETECOLUMN: {
        ListState* s = listOf(window);
        if (!SendMessageW(s->header, HDM_DELETEITEM, wParam, 0))
            return FALSE;
        // Removes the deleted column's text from every row that has one, shifting later sub-items
        // left.
        for (Row& row : s->rows)
            if (wParam < row.texts.size())
                row.texts.erase(row.texts.begin() + static_cast<std::ptrdiff_t>(wParam));
        placeHeader(window);
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
        ListState* s = listOf(window);
        auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (column == nullptr)
            return FALSE;
        HDITEMW item;
        // Maps the LVCF_ mask to HDI_ bits. pszText and cchTextMax are the caller's, so a get
        // copies the text straight into the caller's buffer.
        item.mask = ((column->mask & LVCF_FMT) != 0 ? HDI_FORMAT : 0) | ((column->mask & LVCF_WIDTH) != 0 ? HDI_WIDTH : 0) |
                    ((column->mask & LVCF_TEXT) != 0 ? HDI_TEXT : 0);
        item.fmt = column->fmt;
        item.cxy = column->cx;
        item.pszText = column->pszText;
        item.cchTextMax = column->cchTextMax;
        const UINT request = message == LVM_GETCOLUMNW ? HDM_GETITEMW : HDM_SETITEMW;
        if (!SendMessageW(s->header, request, wParam, reinterpret_cast<LPARAM>(&item)))
            return FALSE;
        // A get copies back only the format and width; a set leaves the caller's structure as it
        // is.
        if (message == LVM_GETCOLUMNW) {
            column->fmt = item.fmt;
            column->cx = item.cxy;
        }
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        HDITEMW item;
        item.mask = HDI_WIDTH;
        return SendMessageW(listOf(window)->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item)) ? item.cxy : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        ListState* s = listOf(window);
        HDITEMW item;
        item.mask = HDI_WIDTH;
        // The low word is sign-extended, so LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER (-2)
        // arrive as they were sent.
        item.cxy = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
        if (item.cxy == LVSCW_AUTOSIZE || item.cxy == LVSCW_AUTOSIZE_USEHEADER)
            item.cxy = fittingWidth(window, *s, static_cast<int>(wParam), item.cxy == LVSCW_AUTOSIZE_USEHEADER);
        NotifyChanged(window, WindowChange::Content);
        return SendMessageW(s->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&item));
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        ListState* s = listOf(window);
        const DWORD previous = s->extended;
        // A mask of 0 means every bit, so lParam replaces the whole style.
        const DWORD mask = wParam == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(wParam);
        s->extended = (s->extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Turning check boxes on makes each row that has no state image unchecked (image 1), as
        // insertRow does for new rows.
        if ((s->extended & LVS_EX_CHECKBOXES) != 0 && (previous & LVS_EX_CHECKBOXES) == 0)
            for (Row& row : s->rows)
                if ((row.state & LVIS_STATEIMAGEMASK) == 0)
                    row.state |= 1u << 12;
        NotifyChanged(window, WindowChange::Content);
        return static_cast<LRESULT>(previous);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(listOf(window)->extended);
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(listOf(window)->rows.size());
    case LVM_INSERTITEMW:
        return insertRow(window, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM: {
        ListState* s = listOf(window);
        const auto index = static_cast<int>(wParam);
        if (!validRow(*s, index))
            return FALSE;
        s->rows.erase(s->rows.begin() + index);
        // Keeps topIndex on an existing row, or at 0 when the list is empty.
        s->topIndex = std::clamp(s->topIndex, 0, std::max(0, static_cast<int>(s->rows.size()) - 1));
        placeHeader(window);
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        ListState* s = listOf(window);
        s->rows.clear();
        s->topIndex = 0;
        placeHeader(window);
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case LVM_GETITEMW:
        return getRow(*listOf(window), reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return setRow(window, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        ListState* s = listOf(window);
        if (item == nullptr || !validRow(*s, static_cast<int>(wParam)))
            return 0;
        const Row& row = s->rows[wParam];
        const auto sub = static_cast<std::size_t>(item->iSubItem);
        return CopyText(sub < row.texts.size() ? row.texts[sub] : std::wstring(), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (item == nullptr)
            return FALSE;
        // The item is copied so only the text changes and the caller's structure is left as it
        // was.
        LVITEMW change = *item;
        change.mask = LVIF_TEXT;
        change.iItem = static_cast<int>(wParam);
        return setRow(window, &change);
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (item == nullptr)
            return FALSE;
        // An index of -1 applies the state to every row.
        if (static_cast<int>(wParam) == -1)
            setStateAll(window, item->state, item->stateMask);
        else if (validRow(*listOf(window), static_cast<int>(wParam)))
            setRowState(window, static_cast<int>(wParam), item->state, item->stateMask);
        else
            return FALSE;
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        ListState* s = listOf(window);
        const auto index = static_cast<int>(wParam);
        // Returns only the bits asked for in lParam, and 0 for a row that does not exist.
        return validRow(*s, index) ? static_cast<LRESULT>(s->rows[wParam].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETNEXTITEM:
        return nextRow(*listOf(window), static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        hitTest(window, *listOf(window), *info);
        // Both messages fill the same fields, so a sub-item hit test costs the same as an item hit
        // test.
        return info->iItem;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        ListState* s = listOf(window);
        if (rect == nullptr || !validRow(*s, static_cast<int>(wParam)))
            return FALSE;
        // On input, left carries the LVIR_ code. LVIR_ICON gives the icon. LVIR_LABEL gives the
        // first column right of the check box and icon. Any other code gives the whole row.
        const LONG code = rect->left;
        const ListRow r = layoutRow(window, *s, static_cast<int>(wParam));
        *rect = code == LVIR_ICON ? r.icon : r.row;
        if (code == LVIR_LABEL && !r.cells.empty())
            *rect = RECT{std::max(r.cells[0].left, std::max(r.stateIcon.right, r.icon.right)), r.row.top,
                         r.cells[0].right, r.row.bottom};
        return TRUE;
    }
    case LVM_ENSUREVISIBLE: {
        ListState* s = listOf(window);
        if (!validRow(*s, static_cast<int>(wParam)))
            return FALSE;
        ensureVisible(window, *s, static_cast<int>(wParam));
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return listOf(window)->topIndex;
    case LVM_GETCOUNTPERPAGE:
        return rowsPerPage(window);
    case LVM_SETIMAGELIST: {
        ListState* s = listOf(window);
        // Any wParam other than LVSIL_SMALL or LVSIL_STATE selects the normal slot. The old handle
        // is returned and not freed.
        HIMAGELIST& slot = wParam == LVSIL_SMALL ? s->smallImages : wParam == LVSIL_STATE ? s->stateImages : s->normalImages;
        HIMAGELIST previous = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        NotifyChanged(window, WindowChange::Content);
        return reinterpret_cast<LRESULT>(previous);
    }
    case LVM_GETIMAGELIST: {
        ListState* s = listOf(window);
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? s->smallImages
                                         : wParam == LVSIL_STATE ? s->stateImages
                                                                 : s->normalImages);
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHEADERW*>(lParam);
        // Only notifications from this list's own header are handled; any other child's WM_NOTIFY
        // gets 0.
        if (header == nullptr || header->hdr.hwndFrom != listOf(window)->header)
            return 0;
        if (header->hdr.code == HDN_ITEMCLICKW) {
            // The header's click becomes the list's column click.
            NMLISTVIEW nm;
            nm.iSubItem = header->iItem;
            notify(window, LVN_COLUMNCLICK, nm.hdr);
        } else if (header->hdr.code == HDN_ITEMCHANGEDW) {
            // A column's new width moves the cells and may change what
            // scrolls.
            placeHeader(window);
            NotifyChanged(window, WindowChange::Content);
        } else if (header->hdr.code == HDN_DIVIDERDBLCLICKW) {
            // A divider's double click fits the column through LVM_SETCOLUMNWIDTH, the same path a
            // caller's autosize takes.
            SendMessageW(window, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(header->iItem), MAKELPARAM(LVSCW_AUTOSIZE, 0));
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (AcceptsInput(window)) {
            // The list takes the focus before the click is handled, so keys after a click reach
            // keyDown.
            SetFocus(window);
            click(window, pointOf(lParam));
        }
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (!AcceptsInput(window))
            return 0;
        LVHITTESTINFO hit;
        hit.pt = pointOf(lParam);
        hitTest(window, *listOf(window), hit);
        NMITEMACTIVATE nm = activation(hit.iItem, hit.iSubItem, hit.pt);
        notify(window, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RCLICK, nm.hdr);
        return 0;
    }
    case WM_KEYDOWN:
        if (AcceptsInput(window))
            keyDown(window, wParam);
        return 0;
    case WM_HSCROLL:
        scrollSideways(window, wParam);
        return 0;
    case WM_VSCROLL: {
        ListState* s = listOf(window);
        const WORD code = LOWORD(wParam);
        // Only line, thumb and top requests move the rows. The clamp below keeps the last page
        // full.
        if (code == SB_LINEUP)
            --s->topIndex;
        else if (code == SB_LINEDOWN)
            ++s->topIndex;
        else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
            s->topIndex = HIWORD(wParam);
        else if (code == SB_TOP)
            s->topIndex = 0;
        s->topIndex = std::clamp(s->topIndex, 0, std::max(0, static_cast<int>(s->rows.size()) - rowsPerPage(window)));
        NotifyChanged(window, WindowChange::Content);
        return 0;
    }
    case WM_SIZE:
        // A new size can change the bars and the view width, and so the header's place and scroll
        // range.
        placeHeader(window);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail

namespace ui {

// Gives a backend the rows to draw. Rows run from topIndex to topIndex + pageRows inclusive, one
// beyond the whole rows, so a partly shown last row is drawn too. A window that is not a list
// gives none.
std::vector<ListRow> VisibleListRows(HWND list)
{
    std::vector<ListRow> rows;
    detail::WindowRecord* record = detail::FindWindowRecord(list);
    auto* s = record == nullptr ? nullptr : dynamic_cast<detail::ListState*>(record->state.get());
    if (s == nullptr)
        return rows;
    const int page = detail::rowsPerPage(list);
    for (int i = s->topIndex; detail::validRow(*s, i) && i <= s->topIndex + page; ++i)
        rows.push_back(detail::layoutRow(list, *s, i));
    return rows;
}

// Collects in one structure what a backend needs to draw the list and its scroll bars. A window
// that is not a list gives the default ListLook.
ListLook GetListLook(HWND list)
{
    ListLook look;
    detail::WindowRecord* record = detail::FindWindowRecord(list);
    auto* s = record == nullptr ? nullptr : dynamic_cast<detail::ListState*>(record->state.get());
    if (s == nullptr)
        return look;
    look.header = s->header;
    look.smallImages = s->smallImages;
    look.headerImages = s->header == nullptr ? nullptr : detail::headerOf(s->header)->images;
    look.extendedStyle = s->extended;
    look.headerHeight = detail::headerHeight(list);
    look.itemHeight = detail::kItemHeight;
    look.topIndex = s->topIndex;
    look.rowCount = static_cast<int>(s->rows.size());
    const detail::Geometry g = detail::geometryOf(list, *s);
    look.scrollX = s->scrollX;
    look.contentWidth = g.content;
    look.viewWidth = g.viewWidth;
    look.pageRows = g.pageRows;
    look.verticalBar = g.vertical;
    look.horizontalBar = g.horizontal;
    look.barExtent = detail::kScrollBarExtent;
    return look;
}

// Gives each column's text, width, format, image and rectangle in header coordinates, in display
// order.
std::vector<HeaderEntry> GetHeaderEntries(HWND header)
{
    std::vector<HeaderEntry> entries;
    detail::WindowRecord* record = detail::FindWindowRecord(header);
    auto* h = record == nullptr ? nullptr : dynamic_cast<detail::HeaderState*>(record->state.get());
    if (h == nullptr)
        return entries;
    for (std::size_t i = 0; i < h->items.size(); ++i) {
        const auto& item = h->items[i];
        entries.push_back(HeaderEntry{item.text, item.width, item.format, item.image,
                                      detail::headerItemRect(*h, static_cast<int>(i))});
    }
    return entries;
}

// Uses the same rule as a press, so a pointer shape shown there matches what a press would take.
int HeaderDividerAt(HWND header, int x)
{
    detail::WindowRecord* record = detail::FindWindowRecord(header);
    auto* h = record == nullptr ? nullptr : dynamic_cast<detail::HeaderState*>(record->state.get());
    return h == nullptr ? -1 : detail::dividerAt(*h, x);
}

// Estimates the heap bytes one row costs. A block is rounded as the lambda shows; for example, 20
// bytes become (20 + 23) / 16 * 16 = 32. Three rows' worth of Row covers the array while it
// doubles, and the texts vector is one block of columns strings.
std::size_t ListViewRowBytes(std::size_t columns, std::initializer_list<std::size_t> lengths)
{
    // A heap block carries 8 bytes of bookkeeping and comes in steps of 16.
    const auto heapBlock = [](std::size_t bytes) { return (bytes + 8 + 15) / 16 * 16; };
    // The rows lie in one array: while it grows to twice its size, the
    // old one is still held.
    std::size_t bytes = 3 * sizeof(detail::Row) + heapBlock(columns * sizeof(std::wstring));
    // A string keeps a few characters in itself, longer texts on the heap.
    const std::size_t inPlace = std::wstring().capacity();
    // Only texts longer than an empty string's own capacity go to the heap, each with room for a
    // terminator.
    for (const std::size_t length : lengths) {
        if (length > inPlace)
            bytes += heapBlock((length + 1) * sizeof(wchar_t));
    }
    return bytes;
}

} // namespace ui
