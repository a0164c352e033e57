/*
 * Wraps a report-mode list view by sending list view messages to m_hWnd; each method fills an
 * LVITEMW or LVCOLUMNW on the stack and passes its address with the message. GetHeaderCtrl hands
 * out the header's own object, or else a CHeaderCtrl this list keeps in m_headerStandIn, whose
 * handle the destructor clears.
 */
#include "clistctrl.h"

#include <vector>

CListCtrl::~CListCtrl()
{
    // The stand-in only names the header; the header goes with the list.
    if (m_headerStandIn)
        m_headerStandIn->m_hWnd = nullptr;
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW info;
    // A negative width or subItem leaves that field out of the mask, so the control uses its own
    // default for it.
    info.mask = LVCF_FMT | LVCF_TEXT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    info.fmt = format;
    info.cx = width;
    info.pszText = const_cast<LPWSTR>(heading);
    info.iSubItem = subItem;
    // The control answers with the new column's index, or -1 on failure.
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)));
}

int CListCtrl::InsertItem(const LVITEMW* item)
{
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

int CListCtrl::InsertItem(int index, LPCWSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM data)
{
    LVITEMW item;
    item.mask = mask;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = data;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text)
{
    LVITEMW item;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    // Sizes go 256, 1024, 4096 and on; a text that fills all but the terminator may have been cut
    // off, so the buffer grows, and at 16,777,216 (1 << 24) characters the text is taken as it is.
    for (int size = 256;; size *= 4) {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(size));
        LVITEMW item;
        item.iSubItem = subItem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        const auto length = static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
        if (length + 1 < size || size >= (1 << 24))
            return CString(buffer.data());
    }
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    LVITEMW item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEMW item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // Returns 0 both when the item's data is 0 and when the item cannot be read.
    return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEMW item;
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask)));
}

// The state image index sits in bits 12 to 15 of the state; 2 means checked and 1 unchecked, so
// SetCheck(i, TRUE) writes 0x2000 under LVIS_STATEIMAGEMASK.
BOOL CListCtrl::GetCheck(int index) const { return (GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE; }

BOOL CListCtrl::SetCheck(int index, BOOL check)
{
    return SetItemState(index, (check ? 2u : 1u) << 12, LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int start, int flags) const
{
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags)));
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk)
{
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
}

DWORD CListCtrl::SetExtendedStyle(DWORD styles)
{
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(styles)));
}

DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }

CHeaderCtrl* CListCtrl::GetHeaderCtrl()
{
    const auto header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (header == nullptr)
        return nullptr;
    // A header subclassed by its own CHeaderCtrl is returned as is; otherwise the single object in
    // m_headerStandIn is pointed at the header and reused on every call.
    if (auto* permanent = dynamic_cast<CHeaderCtrl*>(FromHandlePermanent(header)))
        return permanent;
    if (!m_headerStandIn)
        m_headerStandIn = std::make_unique<CHeaderCtrl>();
    m_headerStandIn->m_hWnd = header;
    return m_headerStandIn.get();
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info;
    info.pt = point;
    // The control fills info.flags, which is copied out only when the caller asks for it.
    const int index = HitTest(&info);
    if (flags != nullptr)
        *flags = info.flags;
    return index;
}

HIMAGELIST CListCtrl::SetImageList(CImageList* list, int type)
{
    // Returns the control's previous list of that type; passing a null list clears it.
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(type),
                                                    reinterpret_cast<LPARAM>(list == nullptr ? nullptr : list->m_hImageList)));
}
