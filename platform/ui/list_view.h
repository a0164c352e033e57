// The list view in report mode ("SysListView32") with its header
// ("SysHeader32", a child of the list): rows of texts in columns, item
// data, state images (the check boxes of LVS_EX_CHECKBOXES: 1 unchecked,
// 2 checked), selection, hit testing and the header's items with images.
// As for the tree, the model's geometry answers hit tests and tells a
// backend where to draw.
#pragma once

#include "control_messages.h"
#include "image_list.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// Styles.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_ALIGNLEFT = 0x0800;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_INFOTIP = 0x00000400;
constexpr DWORD LVS_EX_SINGLEROW = 0x00040000;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;

constexpr WPARAM LVSIL_NORMAL = 0;
constexpr WPARAM LVSIL_SMALL = 1;
constexpr WPARAM LVSIL_STATE = 2;

constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

struct LVITEMW {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};

struct LVCOLUMNW {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
    int iImage = 0;
    int iOrder = 0;
};

struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
    int iGroup = 0;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};

// NM_CLICK, NM_DBLCLK and NM_RCLICK of a list.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;  // lParam: RECT* (left: LVIR_ code)
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // wParam: mask (0: all), lParam: styles
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

constexpr LONG LVIR_BOUNDS = 0;
constexpr LONG LVIR_ICON = 1;
constexpr LONG LVIR_LABEL = 2;

// LVM_SETCOLUMNWIDTH's widths that fit the column: to its widest cell, or
// to the wider of that and its header.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);

// The header.
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_IMAGE = 0x0020;

constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_IMAGE = 0x0800;
constexpr int HDF_STRING = 0x4000;

struct HDITEMW {
    UINT mask = 0;
    int cxy = 0;
    LPWSTR pszText = nullptr;
    void* hbm = nullptr;
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};

struct NMHEADERW {
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    HDITEMW* pitem = nullptr;
};

constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;  // wParam: index, lParam: RECT*
constexpr UINT HDM_SETIMAGELIST = HDM_FIRST + 8;
constexpr UINT HDM_GETIMAGELIST = HDM_FIRST + 9;
constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;

constexpr UINT HDN_ITEMCHANGEDW = static_cast<UINT>(-321);
constexpr UINT HDN_ITEMCLICKW = static_cast<UINT>(-322);
constexpr UINT HDN_DIVIDERDBLCLICKW = static_cast<UINT>(-325);
constexpr UINT HDN_BEGINTRACKW = static_cast<UINT>(-326);  // answer TRUE to refuse the drag
constexpr UINT HDN_ENDTRACKW = static_cast<UINT>(-327);

namespace ui {

// Space between a cell's edges and its text, each side; the first
// column's text, after the check box and icon, has less. A header item's
// image stands this far from its left edge.
constexpr int kListCellMargin = 6;
constexpr int kListFirstCellMargin = 2;
constexpr int kHeaderImageMargin = 3;

// A row of a list as shown, in client coordinates of the list.
struct ListRow {
    int index = 0;
    std::vector<std::wstring> texts;  // one per column
    UINT state = 0;
    int stateImage = 0;  // 0 none, 1 unchecked, 2 checked
    int image = 0;
    RECT row;
    RECT stateIcon;  // empty without check boxes
    RECT icon;       // empty without a small image list
    std::vector<RECT> cells;  // one per column
};

struct HeaderEntry {
    std::wstring text;
    int width = 0;
    int format = 0;
    int image = 0;
    RECT rect;  // in the header's client coordinates
};

struct ListLook {
    HWND header = nullptr;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST headerImages = nullptr;
    DWORD extendedStyle = 0;
    int headerHeight = 0;
    int itemHeight = 0;
    int topIndex = 0;
    int rowCount = 0;
    // The scroll bars are the list's own, inside its rectangle: the rows
    // and columns take what they leave (`viewWidth` across, `pageRows`
    // whole rows down). A bar is `barExtent` pixels thick.
    int scrollX = 0;       // pixels of the columns scrolled off to the left
    int contentWidth = 0;  // all columns together
    int viewWidth = 0;
    int pageRows = 0;
    bool verticalBar = false;
    bool horizontalBar = false;
    int barExtent = 0;
};

// On the user-interface thread; empty for a window that is no list.
std::vector<ListRow> VisibleListRows(HWND list);
ListLook GetListLook(HWND list);
std::vector<HeaderEntry> GetHeaderEntries(HWND header);
// The column whose right divider lies at `x` of the header's client area
// (a press there drags it, a double click fits it), or -1.
int HeaderDividerAt(HWND header, int x);

// The bytes a list holds for one row of `columns` texts whose lengths in
// characters are `lengths` (the texts after them empty): the row, its
// texts, and the room the list's rows take while they grow, so that
// whoever fills a list of millions can tell beforehand what it takes.
std::size_t ListViewRowBytes(std::size_t columns, std::initializer_list<std::size_t> lengths);

} // namespace ui
