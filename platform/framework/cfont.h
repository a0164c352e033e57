// CFont: a font of the model held by an object.
#pragma once

#include "platform/ui/font.h"

class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    // The handle is owned: destruction deletes it, and copies are forbidden so that it is never
    // deleted twice.
    virtual ~CFont() { DeleteObject(); }

    BOOL CreateFontW(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                     BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                     BYTE pitchAndFamily, LPCWSTR face)
    {
        // A font held before is deleted first, so calling CreateFontW again replaces it; on
        // failure the object holds no font.
        DeleteObject();
        m_hObject = ::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                  outPrecision, clipPrecision, quality, pitchAndFamily, face);
        return m_hObject != nullptr ? TRUE : FALSE;
    }
    // Returns FALSE when no font is held; the handle is cleared either way, so the destructor does
    // not delete it again.
    BOOL DeleteObject()
    {
        if (m_hObject == nullptr)
            return FALSE;
        const BOOL result = ::DeleteObject(m_hObject);
        m_hObject = nullptr;
        return result;
    }
    HFONT GetSafeHandle() const { return m_hObject; }
    operator HFONT() const { return m_hObject; }

    HFONT m_hObject = nullptr;
};
