/*
 * Keeps device contexts and bitmaps in one process-wide table guarded by a mutex, each handle
 * being the address of the object the table owns. Drawing calls reach the bitmap selected into a
 * memory context through SelectedBitmap and write COLORREF pixels into it, clipped to its size.
 * Registered bitmap resources are kept by identifier and copied into a new bitmap by LoadBitmapW,
 * and DeleteBitmapObject serves DeleteObject for bitmaps.
 */
#include "gdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// `selected` is set only for memory contexts; a window's context from GetDC keeps it null.
struct DeviceContext {
    bool memory = false;
    HBITMAP selected = nullptr;
};

struct GdiTable {
    std::mutex lock;
    std::map<HDC, std::unique_ptr<DeviceContext>> contexts;
    std::map<HBITMAP, std::unique_ptr<ui::BitmapData>> bitmaps;
    // `resources` holds the registered originals by identifier; LoadBitmapW copies one into
    // `bitmaps` under a new handle.
    std::map<int, ui::BitmapData> resources;
};

GdiTable& gdi()
{
    static GdiTable instance;
    return instance;
}

HBITMAP addBitmap(std::unique_ptr<ui::BitmapData> data)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    auto handle = reinterpret_cast<HBITMAP>(data.get());
    t.bitmaps.emplace(handle, std::move(data));
    return handle;
}

HDC addContext(bool memory)
{
    auto context = std::make_unique<DeviceContext>();
    context->memory = memory;
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    auto handle = reinterpret_cast<HDC>(context.get());
    t.contexts.emplace(handle, std::move(context));
    return handle;
}

bool isContext(HDC dc)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.contexts.count(dc) != 0;
}

void fill(ui::BitmapData& bitmap, RECT r, COLORREF color)
{
    // Clips to the bitmap, so a rectangle partly or wholly outside it fills only the overlap or
    // nothing: {-2, -2, 3, 3} on a 2 x 2 bitmap fills all four pixels.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, bitmap.width);
    r.bottom = std::min<LONG>(r.bottom, bitmap.height);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) + static_cast<std::size_t>(x)] = color;
}

void plot(ui::BitmapData& bitmap, LONG x, LONG y, COLORREF color)
{
    if (x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height)
        bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) + static_cast<std::size_t>(x)] = color;
}

// A tick of three-pixel-thick strokes scaled to the box.
void drawTick(ui::BitmapData& bitmap, const RECT& box, COLORREF color)
{
    const LONG side = std::min(box.right - box.left, box.bottom - box.top);
    // Boxes under 5 pixels get no tick. For a side of 11 the short leg runs 2 steps down-right
    // from (left, bottom - 2) and the long leg 5 steps up-right from its end; each step also plots
    // the pixel above.
    if (side < 5)
        return;
    const LONG left = box.left + side / 5;
    const LONG bottom = box.top + side * 3 / 4;
    const LONG shortLeg = side / 4;
    const LONG longLeg = side / 2;
    for (LONG i = 0; i <= shortLeg; ++i)
        for (LONG t = 0; t < 2; ++t)
            plot(bitmap, left + i, bottom - shortLeg + i - t, color);
    for (LONG i = 0; i <= longLeg; ++i)
        for (LONG t = 0; t < 2; ++t)
            plot(bitmap, left + shortLeg + i, bottom - i - t, color);
}

} // namespace

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    default: return RGB(0, 0, 0);
    }
}

// Each call makes a new non-memory context whatever the window; ReleaseDC deletes it as DeleteDC
// does.
HDC GetDC(HWND /*window*/) { return addContext(false); }

int ReleaseDC(HWND /*window*/, HDC dc) { return DeleteDC(dc); }

HDC CreateCompatibleDC(HDC dc)
{
    // A null context is accepted; an unknown non-null one gives null.
    if (dc != nullptr && !isContext(dc))
        return nullptr;
    return addContext(true);
}

BOOL DeleteDC(HDC dc)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    // The context's selected bitmap is not deleted; once no context selects it, DeleteObject can
    // free it.
    return t.contexts.erase(dc) != 0 ? TRUE : FALSE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // Each side must be 1 to 0x4000 (16384) pixels, so a bitmap holds at most 268435456 pixels.
    if (!isContext(dc) || width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000)
        return nullptr;
    auto data = std::make_unique<ui::BitmapData>();
    data->width = width;
    data->height = height;
    data->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), RGB(0, 0, 0));
    return addBitmap(std::move(data));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    auto context = t.contexts.find(dc);
    if (context == t.contexts.end())
        return nullptr;
    auto bitmap = static_cast<HBITMAP>(object);
    // Any object not in the bitmap table, a font included, is refused with null and leaves the
    // selection unchanged.
    if (bitmap != nullptr && t.bitmaps.count(bitmap) == 0)
        return nullptr;
    HBITMAP previous = context->second->selected;
    // A window's context accepts the call but keeps nothing, and returns its null previous
    // selection.
    if (context->second->memory)
        context->second->selected = bitmap;
    return previous;
}

BOOL FillSolidRect(HDC dc, const RECT* rect, COLORREF color)
{
    ui::BitmapData* bitmap = ui::detail::SelectedBitmap(dc);
    if (bitmap == nullptr || rect == nullptr)
        return FALSE;
    fill(*bitmap, *rect, color);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    ui::BitmapData* bitmap = ui::detail::SelectedBitmap(dc);
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return CLR_INVALID;
    return bitmap->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->width) + static_cast<std::size_t>(x)];
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    ui::BitmapData* bitmap = ui::detail::SelectedBitmap(dc);
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return CLR_INVALID;
    plot(*bitmap, x, y, color);
    return color;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    ui::BitmapData* bitmap = ui::detail::SelectedBitmap(dc);
    if (bitmap == nullptr || rect == nullptr || type != DFC_BUTTON)
        return FALSE;
    // DFCS_CHECKED | DFCS_BUTTON3STATE draws the frame, a window-coloured face and a button-shadow
    // tick; adding DFCS_INACTIVE also makes the face button-face coloured.
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const bool checked = (state & DFCS_CHECKED) != 0;
    const bool mixed = checked && (state & DFCS_BUTTON3STATE) != 0;
    // The classic box: a frame (one pixel when flat, sunken otherwise)
    // around a window-coloured face, button-face coloured when inactive.
    const COLORREF frame = (state & DFCS_FLAT) != 0 ? GetSysColor(COLOR_BTNSHADOW) : RGB(64, 64, 64);
    fill(*bitmap, *rect, frame);
    RECT face{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
    fill(*bitmap, face, inactive || (state & DFCS_PUSHED) != 0 ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    if (checked)
        drawTick(*bitmap, face, mixed || inactive ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT));
    return TRUE;
}

HBITMAP LoadBitmapW(HINSTANCE /*instance*/, LPCWSTR name)
{
    // The name carries the identifier in its pointer value, as MAKEINTRESOURCEW makes it.
    const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    auto data = std::make_unique<ui::BitmapData>();
    {
        auto& t = gdi();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.resources.find(id);
        if (it == t.resources.end())
            return nullptr;
        *data = it->second;
    }
    // Added after the lock is released because addBitmap takes it again; each load gives a
    // distinct copy that can be changed or deleted without touching the resource.
    return addBitmap(std::move(data));
}

namespace ui {

bool GetBitmapData(HBITMAP bitmap, BitmapData& data)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.bitmaps.find(bitmap);
    if (it == t.bitmaps.end())
        return false;
    data = *it->second;
    return true;
}

void RegisterBitmapResource(int id, BitmapData bitmap)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    // Replaces a resource of the same identifier; copies loaded before keep their old pixels.
    t.resources[id] = std::move(bitmap);
}

namespace detail {

bool DeleteBitmapObject(HGDIOBJ object)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    auto bitmap = static_cast<HBITMAP>(object);
    auto it = t.bitmaps.find(bitmap);
    if (it == t.bitmaps.end())
        return false;
    // A bitmap still selected into a context is not deleted.
    for (const auto& [dc, context] : t.contexts)
        if (context->selected == bitmap)
            return false;
    t.bitmaps.erase(it);
    return true;
}

BitmapData* SelectedBitmap(HDC dc)
{
    auto& t = gdi();
    std::lock_guard<std::mutex> guard(t.lock);
    auto context = t.contexts.find(dc);
    // Null for an unknown context, one with nothing selected, or a selected handle no longer in
    // the table; the pointer is into the table's entry.
    if (context == t.contexts.end() || context->second->selected == nullptr)
        return nullptr;
    auto bitmap = t.bitmaps.find(context->second->selected);
    return bitmap == t.bitmaps.end() ? nullptr : bitmap->second.get();
}

} // namespace detail
} // namespace ui
