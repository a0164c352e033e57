// CTreeCtrl: the framework's object over a tree view. Every call is a
// message to the control, so any thread may make it.
#pragma once

#include "cimagelist.h"
#include "cwnd.h"

#include "platform/ui/tree_view.h"

// Derives from CWnd, so the tree is connected with SubclassWindow or DDX_Control, and its
// notifications pass through CWnd's reflection and message map; the inline helpers below only pick
// a code for GetNextItem or Select.
class CTreeCtrl : public CWnd {
public:
    // Every overload below ends here, so a derived tree that keeps its own
    // records per item overrides this one alone.
    virtual HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
    HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM data, HTREEITEM parent, HTREEITEM after);
    // With the defaults the item is added last among the top-level items.
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Same placement defaults; image and selectedImage are indexes into the normal image list, the
    // second one shown while the item is selected.
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();

    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(TVITEMW* item);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL ItemHasChildren(HTREEITEM item) const;

    BOOL Expand(HTREEITEM item, UINT code);
    // `code` picks the relation; the helpers pass nullptr for the codes that name one item of the
    // whole tree (root, selection, drop highlight, first visible) and pass the starting item for
    // the others.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }

    // The helpers below pass TVGN_CARET to select and TVGN_DROPHILITE to mark the drop target.
    BOOL Select(HTREEITEM item, UINT code);
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL EnsureVisible(HTREEITEM item);

    // The point is in client coordinates; `flags`, when given, receives where the point fell
    // relative to the item.
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const;
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    UINT GetCount() const;
    UINT GetVisibleCount() const;

    // The list the control had before.
    HIMAGELIST SetImageList(CImageList* list, int type);
    // `type` is the same list selector that SetImageList takes.
    HIMAGELIST GetImageList(int type) const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetBkColor() const;
    COLORREF GetTextColor() const;
};
