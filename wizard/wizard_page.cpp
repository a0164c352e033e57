/*
 * The behaviour every wizard page shares: message boxes under the product caption, the Help menu,
 * moving between pages, ending the program, and routing a worker's progress messages to a bar the
 * page chose. EndProgram raises a process-wide flag that ReleaseParser reads, so a parser released
 * after it is kept. Progress messages do nothing until SetWorkerProgressBar has given a bar.
 */
#include "wizard_page.h"

#include "about_box.h"
#include "edition_profile.h"

#include "filesystems/dispatch/volume_parser.h"
#include "imaging/edition_identity.h"
#include "resources/product_info.h"
#include "resources/resource_ids.h"

#include <atomic>
#include <vector>

BEGIN_MESSAGE_MAP(WizardPage, CDialog)
    ON_BN_CLICKED(res::kHelpButton, &WizardPage::OnHelpButton)
    ON_MESSAGE(WM_WORKER_PROGRESS_POS, &WizardPage::OnProgressPos)
    ON_MESSAGE(WM_WORKER_PROGRESS_RANGE, &WizardPage::OnProgressRange)
END_MESSAGE_MAP()

WizardPage::WizardPage(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

int WizardPage::Report(LPCWSTR text) { return MessageBox(text, kProductCaption, MB_ICONINFORMATION); }

bool WizardPage::Ask(LPCWSTR text) { return MessageBox(text, kProductCaption, MB_YESNO | MB_ICONQUESTION) == IDYES; }

BOOL WizardPage::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_helpButton before the menu and image are
    // set on it.
    CDialog::OnInitDialog();
    m_helpMenu.LoadMenu(res::kHelpMenu);
    // The button pops up the menu's first submenu; the chosen command lands in m_nMenuResult,
    // which OnHelpButton reads.
    m_helpButton.m_hMenu = m_helpMenu.GetSubMenu(0)->GetSafeHmenu();
    SetUpImageButton(m_helpButton, L"Help", res::kHelpImage);
    SetWindowText(kProductCaption);
    return TRUE;
}

void WizardPage::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, res::kHelpButton, m_helpButton);
}

BOOL WizardPage::PreTranslateMessage(MSG* message)
{
    // Answering TRUE marks the key handled, so the dialog's own handling never turns it into IDOK
    // or IDCANCEL.
    if (message->message == WM_KEYDOWN && (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(message);
}

void WizardPage::SetUpImageButton(CMFCButton& button, LPCWSTR tooltip, UINT image)
{
    button.SetTooltip(tooltip);
    button.SetImage(image);
}

bool WizardPage::ConfirmCloseApplication()
{
    if (!Ask(L"Do you want to Close Application ?"))
        return false;
    // No browser is no reason not to close.
    ShellExecuteW(m_hWnd, L"open", res::kHomePageAddress, nullptr, nullptr, SW_SHOWNORMAL);
    return true;
}

namespace {

std::atomic<bool> g_programEnding{false};

} // namespace

void WizardPage::ReleaseParser(std::unique_ptr<VolumeParser>& parser)
{
    if (parser == nullptr || !g_programEnding.load())
        return parser.reset();
    // Reachable to the end, so that no leak is reported.
    static auto* kept = new std::vector<std::unique_ptr<VolumeParser>>;
    kept->push_back(std::move(parser));
}

void WizardPage::EndProgram()
{
    // Raised before the quit message, so parsers released while the pages unwind are kept rather
    // than freed.
    g_programEnding = true;
    PostQuitMessage(0);
    if (ActiveEdition().closeEndsProcessAtOnce)
        ExitProcess(0);
}

BOOL WizardPage::ShowNextPage(CDialog& next, UINT templateId)
{
    if (!next.Create(templateId, this))
        return FALSE;
    next.ShowWindow(SW_SHOW);
    // Hidden, not destroyed: the next page's ShowPreviousPage finds this page through GetParent
    // and shows it again.
    ShowWindow(SW_HIDE);
    return TRUE;
}

void WizardPage::ShowPreviousPage()
{
    if (CWnd* previous = GetParent())
        previous->ShowWindow(SW_SHOW);
    DestroyWindow();
}

void WizardPage::OnHelpButton()
{
    switch (static_cast<UINT>(static_cast<int>(m_helpButton.m_nMenuResult))) {
    case res::kHelpMenuHelp:
        ShellExecuteW(m_hWnd, L"open", ActiveEdition().helpPageAddress, nullptr, nullptr, SW_SHOW);
        break;
    case res::kHelpMenuHomepage:
        ShellExecuteW(m_hWnd, L"open", res::kHomePageAddress, nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case res::kHelpMenuAbout:
        ShowAboutBox();
        break;
    default:
        break;  // the menu was dismissed
    }
}

LRESULT WizardPage::OnProgressPos(WPARAM position, LPARAM)
{
    // A message that arrives while no bar is set is dropped.
    if (m_workerProgress != nullptr)
        m_workerProgress->SetPos(static_cast<int>(position));
    return 0;
}

LRESULT WizardPage::OnProgressRange(WPARAM low, LPARAM high)
{
    if (m_workerProgress != nullptr)
        m_workerProgress->SetRange32(static_cast<int>(low), static_cast<int>(high));
    return 0;
}
