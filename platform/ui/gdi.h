// A small drawing surface: 32-bit bitmaps in memory, device contexts that
// select them, solid fills, the classic frame-control check boxes and the
// system colours. The model paints nothing on screen: a window's device
// context only lends its compatibility to memory contexts; what is drawn
// into bitmaps is kept (image lists) and read by backends and tests.
#pragma once

#include "ui_types.h"

#include <vector>

struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HBRUSH = void*;

constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))

// System colours.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
COLORREF GetSysColor(int index);

// Frame controls: only the button kind's check boxes.
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_FLAT = 0x4000;
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// A window's device context (null window: the screen's).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A bitmap of `width` x `height` pixels, black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Selects a bitmap into a memory context; returns the one selected before
// (null when none was, or the object is no bitmap).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fills the rectangle of the selected bitmap (clipped to it).
BOOL FillSolidRect(HDC dc, const RECT* rect, COLORREF color);
// One pixel of the selected bitmap; CLR_INVALID outside it.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// A bitmap of the program's resources (copied), or null.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[32] = {};
};

namespace ui {

// A bitmap's size and pixels (COLORREF values, rows from the top).
struct BitmapData {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};
bool GetBitmapData(HBITMAP bitmap, BitmapData& data);

// Makes a bitmap a resource of the program: LoadBitmapW(nullptr,
// MAKEINTRESOURCEW(id)) then gives a copy of it.
void RegisterBitmapResource(int id, BitmapData bitmap);

namespace detail {
// DeleteObject's part for bitmaps; false when `object` is none.
bool DeleteBitmapObject(HGDIOBJ object);
// The bitmap selected into a memory context, to draw on it; null for none.
BitmapData* SelectedBitmap(HDC dc);
} // namespace detail

} // namespace ui
