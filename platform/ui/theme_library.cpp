#include "theme_library.h"

#include "platform/win32/module_table.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <string>

namespace {

constexpr HRESULT kOk = 0;
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);

// The one theme the module knows: the button class's.
struct ButtonTheme {
} g_buttonTheme;

BOOL isThemeActive() { return TRUE; }
BOOL isAppThemed() { return TRUE; }

HTHEME openThemeData(HWND /*window*/, LPCWSTR classList)
{
    if (classList == nullptr)
        return nullptr;
    std::wstring name = classList;
    for (auto& ch : name)
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    return name == L"BUTTON" ? &g_buttonTheme : nullptr;
}

HRESULT closeThemeData(HTHEME theme) { return theme == &g_buttonTheme ? kOk : kFail; }

// The style's check box: a rounded frame in the accent colour around a
// light face, a bold tick when checked and a filled square when mixed;
// hot states lighten the frame, disabled ones grey everything.
HRESULT drawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* /*clip*/)
{
    if (theme != &g_buttonTheme || part != BP_CHECKBOX || rect == nullptr || state < CBS_UNCHECKEDNORMAL ||
        state > CBS_MIXEDDISABLED)
        return kFail;
    if (ui::detail::SelectedBitmap(dc) == nullptr)
        return kFail;
    const int kind = (state - 1) / 4;  // 0 unchecked, 1 checked, 2 mixed
    const int look = (state - 1) % 4;  // 0 normal, 1 hot, 2 pressed, 3 disabled
    const COLORREF frame = look == 3 ? RGB(188, 188, 188) : look == 0 ? RGB(51, 51, 51) : RGB(0, 120, 215);
    const COLORREF face = look == 3 ? RGB(244, 244, 244) : look == 0 ? RGB(255, 255, 255) : RGB(229, 241, 251);
    const COLORREF mark = look == 3 ? RGB(160, 160, 160) : RGB(33, 33, 33);
    FillSolidRect(dc, rect, frame);
    const RECT inner{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
    FillSolidRect(dc, &inner, face);
    // Rounded corners: the corner pixels take the face's colour.
    for (const POINT corner : {POINT{rect->left, rect->top}, POINT{rect->right - 1, rect->top},
                               POINT{rect->left, rect->bottom - 1}, POINT{rect->right - 1, rect->bottom - 1}})
        SetPixel(dc, corner.x, corner.y, face);
    const LONG width = inner.right - inner.left;
    const LONG height = inner.bottom - inner.top;
    if (kind == 2) {
        const RECT square{inner.left + width / 4, inner.top + height / 4, inner.right - width / 4, inner.bottom - height / 4};
        FillSolidRect(dc, &square, mark);
    } else if (kind == 1) {
        // A tick two pixels thick from the lower left to the upper right.
        const LONG side = std::min(width, height);
        const LONG x0 = inner.left + side / 6;
        const LONG yMid = inner.top + side / 2;
        const LONG down = side / 4;
        for (LONG i = 0; i <= down; ++i)
            for (LONG t = 0; t < 2; ++t)
                SetPixel(dc, x0 + i, yMid + i - t, mark);
        const LONG up = side / 2;
        for (LONG i = 0; i <= up; ++i)
            for (LONG t = 0; t < 2; ++t)
                SetPixel(dc, x0 + down + i, yMid + down - i - t, mark);
    }
    return kOk;
}

// Asked for no edge, the style draws nothing more.
HRESULT drawThemeEdge(HTHEME theme, HDC dc, int part, int /*state*/, const RECT* rect, UINT /*edge*/, UINT /*flags*/,
                      RECT* contentRect)
{
    if (theme != &g_buttonTheme || part != BP_CHECKBOX || rect == nullptr || ui::detail::SelectedBitmap(dc) == nullptr)
        return kFail;
    if (contentRect != nullptr)
        *contentRect = *rect;
    return kOk;
}

template <typename F>
FARPROC entry(F function)
{
    return reinterpret_cast<FARPROC>(function);
}

} // namespace

namespace ui {

void RegisterThemeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBuiltinModule(kThemeLibraryName, {
                                                     {"IsThemeActive", entry(&isThemeActive)},
                                                     {"IsAppThemed", entry(&isAppThemed)},
                                                     {"OpenThemeData", entry(&openThemeData)},
                                                     {"CloseThemeData", entry(&closeThemeData)},
                                                     {"DrawThemeBackground", entry(&drawThemeBackground)},
                                                     {"DrawThemeEdge", entry(&drawThemeEdge)},
                                                 });
    });
}

} // namespace ui
