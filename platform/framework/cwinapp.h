// CWinApp: the application object and the framework's entry. The program
// defines exactly one; AfxWinMain runs its InitInstance and, when that
// returns TRUE, its message loop.
#pragma once

#include "cmd_target.h"

#include <string>

class CWnd;

constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CCmdTarget {
public:
    // Without a name the application takes the program file's name.
    explicit CWinApp(LPCWSTR applicationName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // Names the application's settings key. The programs keep no settings:
    // the key is only recorded.
    void SetRegistryKey(LPCWSTR key);

    afx_msg void OnHelp();

    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    CWnd* m_pMainWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain();
    std::wstring m_applicationName;
    std::wstring m_registryKey;
    int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Runs the application object: InitInstance, then Run or ExitInstance.
int AfxWinMain();
// Kept for the start-up that calls it; the model needs nothing.
void AfxEnableControlContainer();
