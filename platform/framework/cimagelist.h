// CImageList: an image list held by an object, destroyed with it unless
// detached.
#pragma once

#include "platform/ui/image_list.h"

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    virtual ~CImageList() { DeleteImageList(); }

    BOOL Create(int width, int height, UINT flags, int initial, int grow);
    // From a bitmap of the resources: images `width` wide, as high as the
    // bitmap, pixels of `mask` transparent.
    BOOL Create(UINT bitmapId, int width, int grow, COLORREF mask);
    int Add(HBITMAP bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, bitmap, mask); }
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    HIMAGELIST m_hImageList = nullptr;
};
