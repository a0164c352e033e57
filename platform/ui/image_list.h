// Image lists: numbered images of one size. An image is either pixels
// (added from a bitmap, the mask colour made transparent) or a named icon
// of the desktop's icon theme that a backend draws (the shell's system
// list). Any thread may use a list; each call is atomic.
#pragma once

#include "gdi.h"

#include <string>
#include <vector>

struct IMAGELIST;
using HIMAGELIST = IMAGELIST*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Adds the bitmap's cells (as many whole images as it is wide); pixels of
// the mask colour become transparent. The index of the first, or -1.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);

namespace ui {

// One image: pixels as 0xAARRGGBB (alpha 0 where transparent), or the
// name of a theme icon when `iconName` is not empty.
struct ImageListImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::wstring iconName;
};

bool IsImageList(HIMAGELIST list);
bool GetImageListImage(HIMAGELIST list, int index, ImageListImage& image);
// Appends a named icon; its index, or -1.
int AddNamedIcon(HIMAGELIST list, const std::wstring& iconName);

} // namespace ui
