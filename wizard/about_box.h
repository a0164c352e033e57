// The About box: the product's name, a rights notice and links to the
// maker's site and its support and sales mail. A modal dialog that the
// Help menu of every page opens.
#pragma once

#include "platform/framework/afxwin.h"

class CMarrowfenAboutDlg : public CDialog {
public:
    CMarrowfenAboutDlg();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // Enter and Escape reach the dialog as key code 0, so neither closes it.
    BOOL PreTranslateMessage(MSG* message) override;

    afx_msg void OnWebSite();
    // The whole surface drags the box.
    afx_msg LRESULT OnNcHitTest(CPoint point);

    CMFCButton m_okButton;
    CMFCLinkCtrl m_webSite;
    CMFCLinkCtrl m_supportMail;
    CMFCLinkCtrl m_salesMail;
    CStatic m_rightsNotice;
    CStatic m_productName;
    CFont m_font;

    DECLARE_MESSAGE_MAP()
};

// Runs the About box modally over the current page.
void ShowAboutBox();
