/*
 * Keeps the one application object in an atomic pointer. The constructor sets it, and the
 * destructor clears it only while it still points at that object, so AfxGetApp and AfxGetMainWnd
 * can reach it from anywhere. AfxWinMain is the entry point: it fills in a missing name from the
 * running program's file name and passes the name on. It then runs InitInstance, followed by
 * either Run's message loop or ExitInstance alone. Run offers each message to
 * AfxPreTranslateMessage before translating and dispatching it, and keeps the quit message's
 * wParam as the exit code that ExitInstance returns.
 */
#include "cwinapp.h"

#include "cwnd.h"

#include "platform/win32/message_box.h"

#include <atomic>
#include <climits>
#include <unistd.h>

namespace {

std::atomic<CWinApp*> g_application{nullptr};

std::wstring programFileName()
{
    char path[PATH_MAX] = {};
    // readlink writes no terminator, so at most size-1 bytes are read and the string is built from
    // `length`; on failure the name falls back to "application".
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return L"application";
    std::string text(path, static_cast<std::size_t>(length));
    const auto slash = text.find_last_of('/');
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    return std::wstring(text.begin(), text.end());
}

} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR applicationName)
{
    if (applicationName != nullptr) {
        m_applicationName = applicationName;
        m_pszAppName = m_applicationName.c_str();
    }
    g_application = this;
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Compare-exchange leaves alone a later application object that has replaced this one, so its
    // pointer stays set.
    g_application.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        if (!AfxPreTranslateMessage(&message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    m_exitCode = static_cast<int>(message.wParam);
    return ExitInstance();
}

int CWinApp::ExitInstance() { return m_exitCode; }

void CWinApp::SetRegistryKey(LPCWSTR key)
{
    m_registryKey = key == nullptr ? L"" : key;
    m_pszRegistryKey = m_registryKey.c_str();
}

// There is no help file; the pages' Help menu opens the online help.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_application.load(); }

CWnd* AfxGetMainWnd()
{
    CWinApp* application = AfxGetApp();
    return application == nullptr ? nullptr : application->m_pMainWnd;
}

int AfxWinMain()
{
    CWinApp* application = AfxGetApp();
    if (application == nullptr)
        return -1;
    if (application->m_pszAppName == nullptr) {
        application->m_applicationName = programFileName();
        application->m_pszAppName = application->m_applicationName.c_str();
    }
    SetApplicationName(application->m_pszAppName);
    if (!application->InitInstance())
        return application->ExitInstance();
    return application->Run();
}

void AfxEnableControlContainer() {}
