// CListCtrl and CHeaderCtrl: the framework's objects over a list view in
// report mode and its header. Every call is a message to the control.
#pragma once

#include "cimagelist.h"
#include "cwnd.h"

#include "platform/ui/list_view.h"

#include <memory>

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItem(int index, HDITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, HDITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    // The list the header had before.
    HIMAGELIST SetImageList(CImageList* list)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list == nullptr ? nullptr : list->m_hImageList)));
    }
    HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)); }
};

class CListCtrl : public CWnd {
public:
    ~CListCtrl() override;

    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    int InsertItem(const LVITEMW* item);
    int InsertItem(int index, LPCWSTR text);
    int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM data);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;

    BOOL SetItemText(int index, int subItem, LPCWSTR text);
    CString GetItemText(int index, int subItem) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    // The check box: state image 2 is checked.
    BOOL GetCheck(int index) const;
    BOOL SetCheck(int index, BOOL check = TRUE);
    int GetNextItem(int start, int flags) const;
    BOOL EnsureVisible(int index, BOOL partialOk);

    DWORD SetExtendedStyle(DWORD styles);
    DWORD GetExtendedStyle() const;
    // The header: the object that subclasses it, or a stand-in.
    CHeaderCtrl* GetHeaderCtrl();
    int HitTest(LVHITTESTINFO* info) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    HIMAGELIST SetImageList(CImageList* list, int type);

private:
    std::unique_ptr<CHeaderCtrl> m_headerStandIn;
};
