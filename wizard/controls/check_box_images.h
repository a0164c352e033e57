// The check-box strip of the check-box tree: 17 cells of the tree's
// check-box size, drawn in the visual style when the theme library is
// there and active, else as classic flat frame-control boxes. State image
// index: 1 unchecked, 2 checked, 3 partly checked; +4 disabled; +8 hot.
#pragma once

#include "platform/framework/cimagelist.h"
#include "platform/ui/theme_library.h"

// Paints the strip into `imageList` (any list it held is destroyed).
// FALSE, with the list untouched, for a missing context or a size below
// 1; FALSE when the bitmap, the list or the memory context cannot be made.
BOOL CreateCheckBoxImageList(int size, HDC dc, CImageList& imageList, COLORREF backgroundColor);

// The theme library's entry points, taken from g_hThemeDll on first use;
// harmless stubs where the library or an entry point is missing. The
// part (BP_CHECKBOX) and the class ("BUTTON") are fixed.
BOOL ThemeIsThemeActive();
BOOL ThemeIsAppThemed();
HTHEME ThemeOpenThemeData();
HRESULT ThemeCloseThemeData(HTHEME theme);
HRESULT ThemeDrawThemeBackground(HTHEME theme, HDC dc, int state, const RECT* rect);
HRESULT ThemeDrawThemeEdge(HTHEME theme, HDC dc, int state, const RECT* rect);

// Clears the cached entry points; the library that gave them was freed.
void ForgetThemeEntryPoints();
