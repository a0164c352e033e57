// Fonts of the model: a font is its description; backends read it to draw.
#pragma once

#include "ui_types.h"

#include <string>

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_SWISS = 0x20;

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
// Deletes a font made by CreateFontW or a bitmap (gdi.h).
BOOL DeleteObject(HGDIOBJ object);

namespace ui {

struct FontDescription {
    int height = 0;  // negative: character height in pixels
    int width = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    DWORD charSet = 0;
    DWORD pitchAndFamily = 0;
    std::wstring face;
};

bool GetFontDescription(HFONT font, FontDescription& description);

// The shared font of dialogs of a face and point size; it lives as long as
// the process.
HFONT DialogFont(const std::wstring& face, int points);

} // namespace ui
