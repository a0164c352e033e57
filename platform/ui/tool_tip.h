// Tooltip controls ("tooltips_class32"): tools (a rectangle of a window
// with a text, or the text asked of that window when shown) and the mouse
// messages relayed to them. The control shows a tool's text while a
// relayed mouse move lies in its rectangle; backends read what it shows.
#pragma once

#include "control_messages.h"

#include <string>

#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<std::intptr_t>(-1)))

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

struct TOOLINFOW {
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    LPWSTR lpszText = nullptr;
    LPARAM lParam = 0;
};

struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText = nullptr;
    WCHAR szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};

constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;  // lParam: MSG*
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;

// The layer's own: the text shown now (wParam: size, lParam: buffer;
// returns its length) and the number of messages relayed so far.
constexpr UINT TTM_GETSHOWNTEXT = kLayerControlMessages + 50;
constexpr UINT TTM_GETRELAYCOUNT = kLayerControlMessages + 51;

constexpr UINT TTN_GETDISPINFOW = static_cast<UINT>(-530);
