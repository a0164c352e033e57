// The tree view ("SysTreeView32"): items with texts, images, state images,
// item data and a text colour, expanded and collapsed with the
// notifications a page gets, selection, hit testing and scrolling, under
// the platform's names. The layout (rows, indentation, the button, state
// icon, icon and label of each row) is the model's: hit tests and
// VisibleTreeRows use the same geometry, so a backend draws items where a
// click finds them.
#pragma once

#include "control_messages.h"
#include "image_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TREEITEM;
using HTREEITEM = TREEITEM*;

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0x0FFFD)))

// Styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// Item fields (TVITEMW::mask).
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

// Item states.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)

struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMW item;
};

struct TVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};

struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

// Messages.
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;  // lParam: RECT* holding the item on input
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

// The layer's own: an item's text colour (CLR_DEFAULT: the tree's).
constexpr UINT TVM_SETITEMTEXTCOLOR = kLayerControlMessages + 40;  // wParam: item, lParam: COLORREF
constexpr UINT TVM_GETITEMTEXTCOLOR = kLayerControlMessages + 41;  // wParam: item

constexpr WPARAM TVSIL_NORMAL = 0;
constexpr WPARAM TVSIL_STATE = 2;

constexpr WPARAM TVGN_ROOT = 0x0;
constexpr WPARAM TVGN_NEXT = 0x1;
constexpr WPARAM TVGN_PREVIOUS = 0x2;
constexpr WPARAM TVGN_PARENT = 0x3;
constexpr WPARAM TVGN_CHILD = 0x4;
constexpr WPARAM TVGN_FIRSTVISIBLE = 0x5;
constexpr WPARAM TVGN_NEXTVISIBLE = 0x6;
constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x7;
constexpr WPARAM TVGN_DROPHILITE = 0x8;
constexpr WPARAM TVGN_CARET = 0x9;
constexpr WPARAM TVGN_LASTVISIBLE = 0xA;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

// Hit-test flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// Notifications.
constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);
constexpr UINT TVN_SELCHANGINGW = static_cast<UINT>(-450);
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
constexpr UINT TVN_ITEMEXPANDINGW = static_cast<UINT>(-454);
constexpr UINT TVN_ITEMEXPANDEDW = static_cast<UINT>(-455);

// How a selection changed (NMTREEVIEWW::action).
constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;

namespace ui {

// One row of a tree as shown: client coordinates of its parts; an empty
// rectangle for a part the row does not have.
struct TreeRow {
    HTREEITEM item = nullptr;
    int level = 0;  // 0 for top-level items
    std::wstring text;
    int image = 0;  // the selected image when the item is selected
    int stateImage = 0;
    UINT state = 0;
    bool hasChildren = false;
    COLORREF textColor = CLR_DEFAULT;
    RECT row;
    RECT button;
    RECT stateIcon;
    RECT icon;
    RECT label;
};

// What a backend needs besides the rows to draw a tree.
struct TreeLook {
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF background = CLR_DEFAULT;  // CLR_DEFAULT: the system's window colour
    COLORREF text = CLR_DEFAULT;
    int itemHeight = 0;
    int indent = 0;
    int topRow = 0;     // the first row shown
    int rowCount = 0;   // rows of all expanded levels
    int scrollX = 0;
    // The scroll bars are the tree's own, inside its rectangle (and inside
    // its border): the rows take what they leave, `viewWidth` across and
    // `viewHeight` down, of which `pageRows` whole rows. A bar is
    // `barExtent` pixels thick; `contentWidth` is the widest row's right
    // end, unscrolled.
    int contentWidth = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    int pageRows = 0;
    bool verticalBar = false;
    bool horizontalBar = false;
    int barExtent = 0;
};

// On the user-interface thread. The rows that fall into the client area,
// from its top; empty for a window that is no tree.
std::vector<TreeRow> VisibleTreeRows(HWND tree);
TreeLook GetTreeLook(HWND tree);

// The bytes a tree holds for one item with `text`: its node and its text,
// so that whoever fills a tree of millions can tell beforehand what it
// takes.
std::size_t TreeViewItemBytes(std::wstring_view text);

} // namespace ui
