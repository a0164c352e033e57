// Styles, messages and notifications of the standard controls of the
// window layer.
#pragma once

#include "messages.h"

// Buttons ("Button").
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_CLICK = 0x00F5;

constexpr WPARAM BST_UNCHECKED = 0x0;
constexpr WPARAM BST_CHECKED = 0x1;
constexpr WPARAM BST_INDETERMINATE = 0x2;
constexpr LRESULT BST_PUSHED = 0x4;

constexpr UINT BN_CLICKED = 0;

// Statics ("Static").
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_ETCHEDHORZ = 0x10;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOTIFY = 0x100;

// Edits ("Edit").
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_SETREADONLY = 0x00CF;

constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;

// Combo boxes ("ComboBox").
constexpr DWORD CBS_SIMPLE = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

constexpr LRESULT CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1;

// Progress bars ("msctls_progress32").
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

struct PBRANGE {
    int iLow = 0;
    int iHigh = 0;
};

// Up-down controls ("msctls_updown32"): two arrows that step a position
// within a range. Before a step the parent hears UDN_DELTAPOS with the
// position and the change; a nonzero answer refuses the step. The up arrow
// moves towards the upper bound; by default the range runs from 100 down
// to 0, so the up arrow steps by -1.
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam: lower, lParam: upper
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam: int* lower, lParam: int* upper
constexpr UINT UDM_SETPOS32 = WM_USER + 113;    // lParam: position; returns the previous one
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

// Notifications every common control sends its parent (WM_NOTIFY).
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);

// The layer's own controls. Their messages lie in a range no standard
// control of the layer uses.
constexpr UINT kLayerControlMessages = WM_USER + 0x300;

// A picture (an image identifier of the resources) of a picture static or
// an image button, and the tooltip of an image button.
constexpr UINT CTLM_SETIMAGE = kLayerControlMessages + 0;   // wParam: image id
constexpr UINT CTLM_GETIMAGE = kLayerControlMessages + 1;
constexpr UINT CTLM_SETTOOLTIP = kLayerControlMessages + 2; // lParam: LPCWSTR
constexpr UINT CTLM_GETTOOLTIP = kLayerControlMessages + 3;  // wParam: size, lParam: buffer; returns length

// Image buttons ("ImageButton") are push buttons with a picture and a
// tooltip.
//
// Menu buttons ("MenuButton"): an image button that pops up its menu when
// pressed and then tells its parent BN_CLICKED with the chosen command
// readable as the menu result (0 when the menu was dismissed).
constexpr UINT MBM_SETMENU = kLayerControlMessages + 10;    // lParam: HMENU
constexpr UINT MBM_GETMENU = kLayerControlMessages + 11;
constexpr UINT MBM_GETMENURESULT = kLayerControlMessages + 12;

// Links ("LinkButton"): an image button that opens its address when
// pressed; the address is the prefix followed by the URL.
constexpr UINT LKM_SETURL = kLayerControlMessages + 20;        // lParam: LPCWSTR
constexpr UINT LKM_SETURLPREFIX = kLayerControlMessages + 21;  // lParam: LPCWSTR
constexpr UINT LKM_GETADDRESS = kLayerControlMessages + 22;    // wParam: size, lParam: buffer; returns length

// The standard controls are always there; kept for code that asks for them.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};
constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes);
