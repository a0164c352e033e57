/*
 * Owns one image list handle: each Create destroys the list held first, Attach takes a handle only
 * into an empty object, and Detach hands the handle back out so the destructor leaves it alone.
 */
#include "cimagelist.h"

#include "platform/ui/font.h"

BOOL CImageList::Create(int width, int height, UINT flags, int initial, int grow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(width, height, flags, initial, grow);
    return m_hImageList != nullptr ? TRUE : FALSE;
}

BOOL CImageList::Create(UINT bitmapId, int width, int grow, COLORREF mask)
{
    DeleteImageList();
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(bitmapId));
    ui::BitmapData data;
    if (bitmap == nullptr || !ui::GetBitmapData(bitmap, data) || width <= 0) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return FALSE;
    }
    // Room for one image per `width` pixels of the bitmap: a 64-pixel-wide bitmap with width 16
    // starts with room for 4.
    m_hImageList = ImageList_Create(width, data.height, ILC_COLOR32 | ILC_MASK, data.width / width, grow);
    const bool added = m_hImageList != nullptr && ImageList_AddMasked(m_hImageList, bitmap, mask) >= 0;
    // The bitmap is deleted after the add whatever its outcome, and a failed add leaves the object
    // with no list.
    DeleteObject(bitmap);
    if (!added)
        DeleteImageList();
    return added ? TRUE : FALSE;
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == nullptr)
        return FALSE;
    const BOOL result = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return result;
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    if (m_hImageList != nullptr || list == nullptr)
        return FALSE;
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}
