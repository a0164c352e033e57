// The framework's image buttons: a push button with a picture and a
// tooltip, the menu button and the link. Their state lives in the
// controls of the model, so every backend shows the same.
#pragma once

#include "standard_controls.h"

class CMFCButton : public CButton {
public:
    void SetTooltip(LPCWSTR text) { SendMessage(CTLM_SETTOOLTIP, 0, reinterpret_cast<LPARAM>(text)); }
    // The picture is an image identifier of the resources.
    void SetImage(UINT imageId) { SendMessage(CTLM_SETIMAGE, imageId); }
};

class CMFCMenuButton : public CMFCButton {
public:
    // The popup menu shown when the button is pressed. Assigning it hands
    // it to the control (or, before the control is connected, when it is).
    class MenuProperty {
    public:
        explicit MenuProperty(CMFCMenuButton& button) : m_button(button) {}
        MenuProperty& operator=(HMENU menu);
        operator HMENU() const;

    private:
        CMFCMenuButton& m_button;
    };

    // The command chosen from the menu at the last press; 0 when the menu
    // was dismissed.
    class ResultProperty {
    public:
        explicit ResultProperty(const CMFCMenuButton& button) : m_button(button) {}
        operator int() const { return static_cast<int>(m_button.SendMessage(MBM_GETMENURESULT)); }

    private:
        const CMFCMenuButton& m_button;
    };

    MenuProperty m_hMenu{*this};
    ResultProperty m_nMenuResult{*this};

protected:
    void PreSubclassWindow() override;

private:
    HMENU m_pendingMenu = nullptr;
};

class CMFCLinkCtrl : public CMFCButton {
public:
    void SetURL(LPCWSTR url) { SendMessage(LKM_SETURL, 0, reinterpret_cast<LPARAM>(url)); }
    void SetURLPrefix(LPCWSTR prefix) { SendMessage(LKM_SETURLPREFIX, 0, reinterpret_cast<LPARAM>(prefix)); }
    // Fits the control to its text in the dialog font.
    void SizeToContent();
};
