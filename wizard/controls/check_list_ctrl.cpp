/*
 * Puts a check box in the first column header of a check-box list view and keeps it tied to the
 * rows. InitHeaderCheckBox subclasses the list's header as a CCheckHeadCtrl, gives it a
 * three-image strip, and shows image 1 in column 0. A click on that column makes the header flip
 * its image and send the matching state image to every row of its parent list. State-only row
 * changes then come back through OnItemChanged, which sets the header image from a scan of the
 * rows. headerReady, set by InitHeaderCheckBox, gates that row side.
 */
#include "check_list_ctrl.h"

#include "imaging/edition_identity.h"
#include "resources/resource_ids.h"

namespace {

// Images of the header's strip.
constexpr int kUncheckedBox = 1;
constexpr int kCheckedBox = 2;

int headerImage(CHeaderCtrl& header)
{
    HDITEMW item;
    item.mask = HDI_IMAGE;
    header.GetItem(0, &item);
    return item.iImage;
}

void setHeaderImage(CHeaderCtrl& header, int image)
{
    HDITEMW item;
    item.mask = HDI_IMAGE;
    item.iImage = image;
    header.SetItem(0, &item);
}

} // namespace

BEGIN_MESSAGE_MAP(CCheckHeadCtrl, CHeaderCtrl)
    ON_NOTIFY_REFLECT(HDN_ITEMCLICKW, &CCheckHeadCtrl::OnItemClick)
END_MESSAGE_MAP()

void CCheckHeadCtrl::OnItemClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* click = reinterpret_cast<const NMHEADERW*>(header);
    if (click->iItem != 0)
        return;
    // Image 1 becomes 2 and any other image becomes 1, so the header swings between its two boxes.
    const int image = headerImage(*this) == kUncheckedBox ? kCheckedBox : kUncheckedBox;
    setHeaderImage(*this, image);
    // Header image 2 maps to row state image 2, a checked box; header image 1 maps to row state
    // image 1, an unchecked box.
    const UINT state = INDEXTOSTATEIMAGEMASK(image == kCheckedBox ? 2 : 1);
    const HWND list = ::GetParent(m_hWnd);
    // Each LVM_SETITEMSTATE raises LVN_ITEMCHANGED in the list, which recomputes the header image
    // from the rows just set.
    const auto rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        LVITEMW change;
        change.state = state;
        change.stateMask = LVIS_STATEIMAGEMASK;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&change));
    }
}

BEGIN_MESSAGE_MAP(CCheckListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, &CCheckListCtrl::OnItemChanged)
END_MESSAGE_MAP()

CCheckListCtrl::~CCheckListCtrl()
{
    header.UnsubclassWindow();
    headerImages.DeleteImageList();
}

BOOL CCheckListCtrl::InitHeaderCheckBox()
{
    if (headerReady)
        return TRUE;
    CHeaderCtrl* listHeader = GetHeaderCtrl();
    if (listHeader != nullptr)
        header.SubclassWindow(listHeader->m_hWnd);
    // IsBrunsolt() picks which of the two bitmap resources fills the 16-pixel strip; magenta
    // pixels become transparent.
    const UINT bitmap = IsBrunsolt() ? res::kHeaderCheckBitmapBrunsolt : res::kHeaderCheckBitmapCalvether;
    headerImages.Create(bitmap, 16, 3, RGB(255, 0, 255));
    header.SetImageList(&headerImages);
    HDITEMW item;
    item.mask = HDI_FORMAT | HDI_IMAGE;
    header.GetItem(0, &item);
    item.fmt |= HDF_IMAGE;
    item.iImage = kUncheckedBox;
    header.SetItem(0, &item);
    headerReady = 1;
    return TRUE;
}

// The header's box follows the rows: unchecked at the first unchecked row,
// checked when there is none.
BOOL CCheckListCtrl::OnItemChanged(NMHDR* notice, LRESULT* result)
{
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(notice);
    // Only pure state changes count, and only after InitHeaderCheckBox has run. Returning FALSE
    // lets the parent see the notice as well.
    if (!headerReady || change->uChanged != LVIF_STATE)
        return FALSE;
    const int rows = GetItemCount();
    int image = kCheckedBox;
    for (int row = 0; row < rows; ++row) {
        // The state image index sits in bits 12 and up of the item state. Index 1 is an unchecked
        // box, so one such row is enough to stop the scan.
        if ((GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) == 1) {
            image = kUncheckedBox;
            break;
        }
    }
    setHeaderImage(header, image);
    return FALSE;
}
