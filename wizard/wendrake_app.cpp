/*
 * Starts the program. The constructor clears the shared reader, the format flag and the search
 * pattern. InitInstance readies the controls and the shared texts, then hands the whole run to the
 * image page.
 */
#include "wendrake_app.h"

#include "app_globals.h"
#include "edition_profile.h"
#include "vhd_input_dialog.h"

#include "imaging/edition_identity.h"
#include "platform/ui/control_messages.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_box.h"

BEGIN_MESSAGE_MAP(CWendrakeApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWendrakeApp::CWendrakeApp() : CWinApp(nullptr)
{
    g_imageReader = nullptr;
    g_driveFormatted = 0;
    g_searchPattern.Empty();
}

BOOL CWendrakeApp::InitInstance()
{
    INITCOMMONCONTROLSEX classes;
    classes.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&classes);
    CWinApp::InitInstance();
    // Set before the image page exists, so every page finds this root text, a cleared reopen flag
    // and a zero sector count.
    g_rootItemText = L"ROOT";
    g_reopenImage = 0;
    g_diskSectorCount = 0;
    AfxEnableControlContainer();
    SetRegistryKey(ActiveEdition().registryKey);

    if (g_mutexCreateError == ERROR_ALREADY_EXISTS) {
        MessageBoxW(nullptr, L"Another instance of application is already running", kProductCaption, MB_ICONINFORMATION);
        return FALSE;
    }
    VhdInputDialog imagePage;
    // Points at the stack dialog only while DoModal runs, and is cleared before that object goes.
    m_pMainWnd = &imagePage;
    imagePage.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
