/*
 * Keeps each font as its description in one process-wide table guarded by a mutex, the handle
 * being the description's address. CreateFontW records the fields a backend draws with,
 * GetFontDescription copies them out, and DeleteObject removes a font or passes the handle on to
 * the bitmap table. DialogFont caches one font per face and point size.
 */
#include "font.h"

#include "backend.h"
#include "gdi.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// `dialogFonts` points into `fonts`: its handles are ordinary fonts made by CreateFontW.
struct FontTable {
    std::mutex lock;
    std::map<HFONT, std::unique_ptr<ui::FontDescription>> fonts;
    std::map<std::pair<std::wstring, int>, HFONT> dialogFonts;
};

FontTable& fonts()
{
    static FontTable instance;
    return instance;
}

HFONT addFont(std::unique_ptr<ui::FontDescription> description)
{
    auto& t = fonts();
    std::lock_guard<std::mutex> guard(t.lock);
    // The description's address is the handle.
    auto handle = reinterpret_cast<HFONT>(description.get());
    // The map owns the description, so the handle stays valid until DeleteObject erases it.
    t.fonts.emplace(handle, std::move(description));
    return handle;
}

} // namespace

HFONT CreateFontW(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD /*outPrecision*/, DWORD /*clipPrecision*/,
                  DWORD /*quality*/, DWORD pitchAndFamily, LPCWSTR face)
{
    auto description = std::make_unique<ui::FontDescription>();
    description->height = height;
    description->width = width;
    description->weight = weight;
    description->italic = italic != 0;
    description->underline = underline != 0;
    description->strikeOut = strikeOut != 0;
    description->charSet = charSet;
    description->pitchAndFamily = pitchAndFamily;
    description->face = face == nullptr ? L"" : face;
    return addFont(std::move(description));
}

BOOL DeleteObject(HGDIOBJ object)
{
    {
        auto& t = fonts();
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.fonts.erase(static_cast<HFONT>(object)) != 0)
            return TRUE;
    }
    // The font lock is released first, so this table's lock and the bitmap table's are not held
    // together.
    return ui::detail::DeleteBitmapObject(object) ? TRUE : FALSE;
}

namespace ui {

bool GetFontDescription(HFONT font, FontDescription& description)
{
    auto& t = fonts();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.fonts.find(font);
    if (it == t.fonts.end())
        return false;
    description = *it->second;
    return true;
}

HFONT DialogFont(const std::wstring& face, int points)
{
    {
        // The lock is dropped before CreateFontW, whose addFont takes this same non-recursive
        // mutex.
        auto& t = fonts();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.dialogFonts.find({face, points});
        if (it != t.dialogFonts.end())
            return it->second;
    }
    // Points at 96 pixels per inch.
    HFONT font = CreateFontW(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                             DEFAULT_PITCH, face.c_str());
    // The height is rounded to the nearest pixel and negated as a character height: 8 points give
    // -(768 + 36) / 72 = -11.
    auto& t = fonts();
    std::lock_guard<std::mutex> guard(t.lock);
    t.dialogFonts[{face, points}] = font;
    return font;
}

int GenericTextWidth(const std::wstring& text)
{
    // An 8-point dialog font's characters average 6 pixels.
    constexpr int kAverageCharWidth = 6;
    // Counts UTF-16 code units: "Cancel" is 6 times 6, 36 pixels.
    return static_cast<int>(text.size()) * kAverageCharWidth;
}

} // namespace ui
