/*
 * Draws the tree control's check-box images into an image list. It uses the theme library when
 * that is loaded and active, and DrawFrameControl otherwise. The theme functions are looked up by
 * name in g_hThemeDll on first use and cached. A missing library or entry point caches a stub
 * instead, which reports no theme or failure. FreeThemeLibrary calls ForgetThemeEntryPoints to
 * empty the cache, so no cached pointer outlives the library.
 */
#include "check_box_images.h"

#include "wizard/app_globals.h"

#include "platform/ui/font.h"
#include "platform/win32/module_table.h"

#include <string_view>

namespace {

constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);  // E_FAIL

// One image: themeState is the part state for the themed path, and frameState holds the
// DrawFrameControl flags for the other path.
struct CheckBoxCell {
    const wchar_t* label;
    int themeState;
    UINT frameState;
};

// One row per cell; the end marker closes the table.
constexpr CheckBoxCell kCells[] = {
    {L"unused", 0, 0},
    {L"unchecked normal", CBS_UNCHECKEDNORMAL, DFCS_FLAT},
    {L"checked normal", CBS_CHECKEDNORMAL, DFCS_FLAT | DFCS_CHECKED},
    {L"tri-state normal", CBS_MIXEDNORMAL, DFCS_FLAT | DFCS_CHECKED | DFCS_BUTTON3STATE},
    {L"unused", 0, 0},
    {L"unchecked disabled", CBS_UNCHECKEDDISABLED, DFCS_FLAT | DFCS_INACTIVE},
    {L"checked disabled", CBS_CHECKEDDISABLED, DFCS_FLAT | DFCS_INACTIVE | DFCS_CHECKED},
    {L"tri-state disabled", CBS_MIXEDDISABLED, DFCS_FLAT | DFCS_INACTIVE | DFCS_CHECKED | DFCS_BUTTON3STATE},
    {L"unused", 0, 0},
    {L"unchecked normal", CBS_UNCHECKEDHOT, DFCS_FLAT},
    {L"checked normal", CBS_CHECKEDHOT, DFCS_FLAT | DFCS_CHECKED},
    {L"tri-state normal", CBS_MIXEDHOT, DFCS_FLAT | DFCS_CHECKED | DFCS_BUTTON3STATE},
    {L"unused", 0, 0},
    {L"unchecked disabled", CBS_UNCHECKEDDISABLED, DFCS_FLAT | DFCS_INACTIVE},
    {L"checked disabled", CBS_CHECKEDDISABLED, DFCS_FLAT | DFCS_INACTIVE | DFCS_CHECKED},
    {L"tri-state disabled", CBS_MIXEDDISABLED, DFCS_FLAT | DFCS_INACTIVE | DFCS_CHECKED | DFCS_BUTTON3STATE},
    {nullptr, 0, 0},
};
// The strip has one cell per table row, end marker included, so cell i starts at x = i * size.
constexpr int kCellCount = 17;

BOOL ThemeStubFalse() { return FALSE; }
HTHEME ThemeStubNoTheme(HWND, LPCWSTR) { return nullptr; }
HRESULT ThemeStubFail(HTHEME) { return kFail; }
HRESULT ThemeStubFailDraw(HTHEME, HDC, int, int, const RECT*, const RECT*) { return kFail; }
HRESULT ThemeStubFailEdge(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*) { return kFail; }

// The entry-point cache: null until first use.
IsThemeActiveProc g_isThemeActive = nullptr;
IsAppThemedProc g_isAppThemed = nullptr;
OpenThemeDataProc g_openThemeData = nullptr;
CloseThemeDataProc g_closeThemeData = nullptr;
DrawThemeBackgroundProc g_drawThemeBackground = nullptr;
DrawThemeEdgeProc g_drawThemeEdge = nullptr;

// A slot already set is returned as is, so a stub chosen while the library was absent stays until
// ForgetThemeEntryPoints clears it.
template <typename Proc>
Proc& resolve(Proc& slot, const char* name, Proc fallback)
{
    if (slot == nullptr) {
        FARPROC entry = g_hThemeDll != nullptr ? GetProcAddress(g_hThemeDll, name) : nullptr;
        slot = entry != nullptr ? reinterpret_cast<Proc>(entry) : fallback;
    }
    return slot;
}

} // namespace

BOOL ThemeIsThemeActive() { return resolve(g_isThemeActive, "IsThemeActive", &ThemeStubFalse)(); }
BOOL ThemeIsAppThemed() { return resolve(g_isAppThemed, "IsAppThemed", &ThemeStubFalse)(); }

HTHEME ThemeOpenThemeData()
{
    // Opens the BUTTON class theme data with no window handle.
    return resolve(g_openThemeData, "OpenThemeData", &ThemeStubNoTheme)(nullptr, L"BUTTON");
}

HRESULT ThemeCloseThemeData(HTHEME theme)
{
    return resolve(g_closeThemeData, "CloseThemeData", &ThemeStubFail)(theme);
}

HRESULT ThemeDrawThemeBackground(HTHEME theme, HDC dc, int state, const RECT* rect)
{
    return resolve(g_drawThemeBackground, "DrawThemeBackground", &ThemeStubFailDraw)(theme, dc, BP_CHECKBOX, state, rect,
                                                                                     nullptr);
}

HRESULT ThemeDrawThemeEdge(HTHEME theme, HDC dc, int state, const RECT* rect)
{
    return resolve(g_drawThemeEdge, "DrawThemeEdge", &ThemeStubFailEdge)(theme, dc, BP_CHECKBOX, state, rect, 0, 0,
                                                                         nullptr);
}

void ForgetThemeEntryPoints()
{
    g_isThemeActive = nullptr;
    g_isAppThemed = nullptr;
    g_openThemeData = nullptr;
    g_closeThemeData = nullptr;
    g_drawThemeBackground = nullptr;
    g_drawThemeEdge = nullptr;
}

BOOL CreateCheckBoxImageList(int size, HDC dc, CImageList& imageList, COLORREF backgroundColor)
{
    // No image list is made for a missing DC or a size below one pixel.
    if (dc == nullptr || size < 1)
        return FALSE;
    imageList.DeleteImageList();
    // With size 16 this gives a 272 by 16 strip, one 16-pixel cell per table row.
    HBITMAP strip = CreateCompatibleBitmap(dc, size * kCellCount, size);
    const bool listMade = imageList.Create(size, size, ILC_COLOR32 | ILC_MASK, kCellCount, 1) != FALSE;
    // The memory DC is made only when both the strip and the list exist; otherwise the strip is
    // freed and nothing is drawn.
    HDC memory = strip != nullptr && listMade ? CreateCompatibleDC(dc) : nullptr;
    if (memory == nullptr) {
        if (strip != nullptr)
            DeleteObject(strip);
        return FALSE;
    }
    // Themed drawing needs the theme to be active and the program to be themed.
    HTHEME theme = ThemeIsThemeActive() && ThemeIsAppThemed() ? ThemeOpenThemeData() : nullptr;
    HGDIOBJ previous = SelectObject(memory, strip);
    const RECT whole{0, 0, size * kCellCount, size};
    FillSolidRect(memory, &whole, backgroundColor);
    for (int cell = 0; kCells[cell].label != nullptr; ++cell) {
        // Unused cells keep only the background colour.
        if (std::wstring_view(kCells[cell].label) == L"unused")
            continue;
        // Each box is inset by one pixel; with size 16, cell 2 draws into 33,1 to 47,15.
        RECT box{cell * size + 1, 1, cell * size + size - 1, size - 1};
        if (theme != nullptr) {
            ThemeDrawThemeBackground(theme, memory, kCells[cell].themeState, &box);
            ThemeDrawThemeEdge(theme, memory, kCells[cell].themeState, &box);
        } else {
            DrawFrameControl(memory, &box, DFC_BUTTON, kCells[cell].frameState);
        }
    }
    if (theme != nullptr)
        ThemeCloseThemeData(theme);
    // The strip is deselected before the image list takes it, and it is freed afterwards because
    // the list keeps its own copy.
    SelectObject(memory, previous);
    // Pixels of RGB(255, 0, 255) become the transparent parts of the images.
    ImageList_AddMasked(imageList.m_hImageList, strip, RGB(255, 0, 255));
    DeleteDC(memory);
    DeleteObject(strip);
    return TRUE;
}
