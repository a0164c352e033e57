// "UxTheme.dll" of the layer: a built-in module whose entry points draw
// the visual style of check boxes into the drawing surface. The module is
// made present once (RegisterThemeLibrary); code that loads it by name
// finds it, and a test that removes it sees the library missing.
#pragma once

#include "gdi.h"

using HTHEME = void*;
using HRESULT = LONG;

// Button parts and check-box states of the visual style.
constexpr int BP_CHECKBOX = 3;
constexpr int CBS_UNCHECKEDNORMAL = 1;
constexpr int CBS_UNCHECKEDHOT = 2;
constexpr int CBS_UNCHECKEDPRESSED = 3;
constexpr int CBS_UNCHECKEDDISABLED = 4;
constexpr int CBS_CHECKEDNORMAL = 5;
constexpr int CBS_CHECKEDHOT = 6;
constexpr int CBS_CHECKEDPRESSED = 7;
constexpr int CBS_CHECKEDDISABLED = 8;
constexpr int CBS_MIXEDNORMAL = 9;
constexpr int CBS_MIXEDHOT = 10;
constexpr int CBS_MIXEDPRESSED = 11;
constexpr int CBS_MIXEDDISABLED = 12;

// The entry points' signatures, as GetProcAddress hands them out.
using IsThemeActiveProc = BOOL (*)();
using IsAppThemedProc = BOOL (*)();
using OpenThemeDataProc = HTHEME (*)(HWND window, LPCWSTR classList);
using CloseThemeDataProc = HRESULT (*)(HTHEME theme);
using DrawThemeBackgroundProc = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip);
using DrawThemeEdgeProc = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const RECT* rect, UINT edge,
                                      UINT flags, RECT* contentRect);

namespace ui {

constexpr const wchar_t* kThemeLibraryName = L"UxTheme.dll";

// Adds the module to the table of built-in modules, the first time only.
void RegisterThemeLibrary();

} // namespace ui
