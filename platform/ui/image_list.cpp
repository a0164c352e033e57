/*
 * Keeps image lists in one process-wide table guarded by a mutex, each handle being the address of
 * the IMAGELIST it owns. Each call takes the lock while it touches the table, and reads hand out
 * copies. Bitmap cells are converted to 0xAARRGGBB pixels when added; named icons keep only their
 * name.
 */
#include "image_list.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

// Completes the type HIMAGELIST points to; every image in `images` is given `width` x `height`.
struct IMAGELIST {
    int width = 0;
    int height = 0;
    std::vector<ui::ImageListImage> images;
};

namespace {

struct ListTable {
    std::mutex lock;
    std::map<HIMAGELIST, std::unique_ptr<IMAGELIST>> lists;
};

ListTable& lists()
{
    static ListTable instance;
    return instance;
}

// The list of a handle; the table's lock must be held.
IMAGELIST* find(ListTable& t, HIMAGELIST list)
{
    auto it = t.lists.find(list);
    return it == t.lists.end() ? nullptr : it->second.get();
}

std::uint32_t toArgb(COLORREF color)
{
    // COLORREF holds red in the low byte; the result is opaque 0xAARRGGBB, so RGB(0, 120, 215)
    // becomes 0xFF0078D7.
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

} // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT /*flags*/, int initial, int /*grow*/)
{
    // Sides are limited to 1 to 0x1000 pixels; the flags and growth step are not used, and a
    // negative initial count reserves nothing.
    if (width <= 0 || height <= 0 || width > 0x1000 || height > 0x1000)
        return nullptr;
    auto list = std::make_unique<IMAGELIST>();
    list->width = width;
    list->height = height;
    list->images.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    HIMAGELIST handle = list.get();
    t.lists.emplace(handle, std::move(list));
    return handle;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    // The handle then matches no list, so the other calls answer 0, FALSE, false or -1 for it.
    return t.lists.erase(list) != 0 ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    IMAGELIST* l = find(t, list);
    return l == nullptr ? 0 : static_cast<int>(l->images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height)
{
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    IMAGELIST* l = find(t, list);
    if (l == nullptr || width == nullptr || height == nullptr)
        return FALSE;
    *width = l->width;
    *height = l->height;
    return TRUE;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask)
{
    ui::BitmapData data;
    // The bitmap is copied out before this table's lock is taken, so the two tables' locks are not
    // held together.
    if (!ui::GetBitmapData(bitmap, data))
        return -1;
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    IMAGELIST* l = find(t, list);
    if (l == nullptr || data.height < l->height || data.width < l->width)
        return -1;
    const int first = static_cast<int>(l->images.size());
    // Whole cells only: a 50 x 16 bitmap into a 16 x 16 list adds 3 images and ignores the last 2
    // columns, and rows below the cell height are ignored.
    const int cells = data.width / l->width;
    for (int cell = 0; cell < cells; ++cell) {
        ui::ImageListImage image;
        image.width = l->width;
        image.height = l->height;
        image.pixels.resize(static_cast<std::size_t>(l->width) * static_cast<std::size_t>(l->height));
        for (int y = 0; y < l->height; ++y) {
            for (int x = 0; x < l->width; ++x) {
                const COLORREF pixel = data.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(data.width) +
                                                   static_cast<std::size_t>(cell * l->width + x)];
                image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(l->width) + static_cast<std::size_t>(x)] =
                    pixel == mask ? 0u : toArgb(pixel);
            }
        }
        l->images.push_back(std::move(image));
    }
    // The index of the first added image is the count before the call.
    return first;
}

namespace ui {

bool IsImageList(HIMAGELIST list)
{
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    return find(t, list) != nullptr;
}

bool GetImageListImage(HIMAGELIST list, int index, ImageListImage& image)
{
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    IMAGELIST* l = find(t, list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size()))
        return false;
    // A copy, so the caller keeps it after the list changes or is destroyed.
    image = l->images[static_cast<std::size_t>(index)];
    return true;
}

int AddNamedIcon(HIMAGELIST list, const std::wstring& iconName)
{
    auto& t = lists();
    std::lock_guard<std::mutex> guard(t.lock);
    IMAGELIST* l = find(t, list);
    if (l == nullptr)
        return -1;
    ImageListImage image;
    image.width = l->width;
    image.height = l->height;
    image.iconName = iconName;
    l->images.push_back(std::move(image));
    return static_cast<int>(l->images.size()) - 1;
}

} // namespace ui
