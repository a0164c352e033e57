/*
 * Wraps a tree view by sending tree view messages to m_hWnd. Item reads and writes go through
 * GetItem and SetItem with a TVITEMW whose mask names the fields used, so each accessor fills only
 * hItem and the fields its mask covers. The InsertItem overloads narrow down to the one that sends
 * TVM_INSERTITEMW.
 */
#include "ctreectrl.h"

#include <cstring>
#include <vector>

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW* insert)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
}

// `parent` and `after` place the new item; the result is its handle, null on failure.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM data, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = data;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    // Text only: the image, state and data fields are left out of the mask.
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::DeleteAllItems()
{
    // Deleting TVI_ROOT removes every item in the tree.
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
}

BOOL CTreeCtrl::GetItem(TVITEMW* item) const
{
    return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::SetItem(TVITEMW* item)
{
    return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Asks with a growing buffer until the text fits.
    for (std::size_t size = 256;; size *= 4) {
        std::vector<wchar_t> buffer(size);
        TVITEMW request;
        request.mask = TVIF_TEXT;
        request.hItem = item;
        request.pszText = buffer.data();
        request.cchTextMax = static_cast<int>(size);
        // A failed read gives an empty string rather than growing the buffer.
        if (!GetItem(&request))
            return CString();
        // The length is measured in the buffer, since TVM_GETITEMW reports only success; a text
        // filling all but the terminator may have been cut off, so 256 grows to 1024 and on until
        // 1 << 24.
        const std::size_t length = std::wcslen(buffer.data());
        if (length + 1 < size || size >= (1u << 24))
            return CString(buffer.data());
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    TVITEMW change;
    change.mask = TVIF_TEXT;
    change.hItem = item;
    change.pszText = const_cast<LPWSTR>(text);
    return SetItem(&change);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW request;
    request.mask = TVIF_PARAM;
    request.hItem = item;
    // An unreadable item reads as data 0, the same as an item whose data is 0.
    return GetItem(&request) ? static_cast<DWORD_PTR>(request.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEMW change;
    change.mask = TVIF_PARAM;
    change.hItem = item;
    change.lParam = static_cast<LPARAM>(data);
    return SetItem(&change);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEMW request;
    request.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    request.hItem = item;
    // The outputs change only when the read succeeds.
    if (!GetItem(&request))
        return FALSE;
    image = request.iImage;
    selectedImage = request.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    TVITEMW change;
    change.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    change.hItem = item;
    change.iImage = image;
    change.iSelectedImage = selectedImage;
    return SetItem(&change);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    // The item handle travels in wParam and the mask in lParam, the other way round from the other
    // item messages here.
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TVITEMW change;
    change.mask = TVIF_STATE;
    change.hItem = item;
    change.state = state;
    change.stateMask = mask;
    return SetItem(&change);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEMW request;
    request.mask = TVIF_CHILDREN;
    request.hItem = item;
    // Reads the children flag, not a count of children; a failed read gives FALSE.
    return GetItem(&request) && request.cChildren != 0 ? TRUE : FALSE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    // `code` says whether to expand, collapse or toggle the item, as TVM_EXPAND defines.
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    // `code` picks the relation to move along from `item`, such as next sibling, child, parent or
    // the selection.
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Select(HTREEITEM item, UINT code)
{
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info;
    info.pt = point;
    // info.flags says where on the item the point fell, and is copied out only when flags is
    // non-null.
    HTREEITEM item = HitTest(&info);
    if (flags != nullptr)
        *flags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
{
    if (rect == nullptr)
        return FALSE;
    // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it fills, so the
    // handle is copied there before the message.
    std::memcpy(static_cast<void*>(rect), &item, sizeof(item));
    // textOnly TRUE gives the rectangle of the label alone, FALSE the whole row.
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
}

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
UINT CTreeCtrl::GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }

HIMAGELIST CTreeCtrl::SetImageList(CImageList* list, int type)
{
    // `type` chooses the normal or the state image list; the previous list of that type is
    // returned.
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(type),
                                                    reinterpret_cast<LPARAM>(list == nullptr ? nullptr : list->m_hImageList)));
}

HIMAGELIST CTreeCtrl::GetImageList(int type) const
{
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(type)));
}

// The color setters return the color in use before the change.
COLORREF CTreeCtrl::SetBkColor(COLORREF color) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
COLORREF CTreeCtrl::SetTextColor(COLORREF color) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(color))); }
COLORREF CTreeCtrl::GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
COLORREF CTreeCtrl::GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
