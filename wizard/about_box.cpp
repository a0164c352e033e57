/*
 * Builds the About box from its dialog template. The constructor makes the semibold Arial font
 * that OnInitDialog sets on the rights notice and the product name, and DoDataExchange binds the
 * controls before OnInitDialog fills them. The site link takes its address unchanged, while the
 * two mail links get a mailto: prefix. The window's caption and the product name show the same
 * text.
 */
#include "about_box.h"

#include "imaging/edition_identity.h"
#include "resources/product_info.h"
#include "resources/resource_ids.h"

using namespace res::about_box;

BEGIN_MESSAGE_MAP(CMarrowfenAboutDlg, CDialog)
    ON_BN_CLICKED(kWebSite, &CMarrowfenAboutDlg::OnWebSite)
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CMarrowfenAboutDlg::CMarrowfenAboutDlg() : CDialog(res::kAboutBox)
{
    // Made here rather than in OnInitDialog, so it exists before the statics use it; as a member
    // it lasts as long as the dialog, and a font must outlive the controls that show it.
    m_font.CreateFontW(15, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, FF_SWISS, L"Arial");
}

void CMarrowfenAboutDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, kOk, m_okButton);
    DDX_Control(exchange, kWebSite, m_webSite);
    DDX_Control(exchange, kSupportMail, m_supportMail);
    DDX_Control(exchange, kSalesMail, m_salesMail);
    DDX_Control(exchange, kRightsNotice, m_rightsNotice);
    DDX_Control(exchange, kProductName, m_productName);
}

BOOL CMarrowfenAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_webSite.SetURLPrefix(L"");
    m_webSite.SetURL(res::kMakerSiteAddress);
    m_webSite.SizeToContent();
    m_webSite.SetTooltip(L"Company website");
    m_supportMail.SetURLPrefix(L"mailto:");
    m_supportMail.SetURL(res::kSupportMailAddress);
    m_supportMail.SizeToContent();
    m_supportMail.SetTooltip(L"Support email address");
    m_salesMail.SetURLPrefix(L"mailto:");
    m_salesMail.SetURL(res::kSalesMailAddress);
    m_salesMail.SizeToContent();
    m_salesMail.SetTooltip(L"Sales email address");
    m_rightsNotice.SetWindowText(res::kRightsNoticeText);
    m_rightsNotice.SetFont(&m_font, TRUE);
    m_productName.SetWindowText(kProductCaption);
    m_productName.SetFont(&m_font, TRUE);
    SetWindowText(kProductCaption);
    return TRUE;
}

BOOL CMarrowfenAboutDlg::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN && (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE))
        message->wParam = 0;
    return CDialog::PreTranslateMessage(message);
}

// The link opens its address itself.
void CMarrowfenAboutDlg::OnWebSite() {}

LRESULT CMarrowfenAboutDlg::OnNcHitTest(CPoint point)
{
    // The default handling still runs, but its answer is replaced by HTCAPTION whatever part was
    // hit.
    Default(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    return HTCAPTION;
}

void ShowAboutBox()
{
    CMarrowfenAboutDlg about;
    about.DoModal();
}
