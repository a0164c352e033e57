// The application object. Its members are the shared state of the pages,
// readers, discovery, parsers and carving; they are the very fields of
// AppState(), which the engine below the wizard uses directly.
#pragma once

#include "imaging/app_shared_state.h"
#include "platform/framework/cwinapp.h"

class CWendrakeApp : public CWinApp {
public:
    CWendrakeApp();

    BYTE& g_driveFormatted = AppState().g_driveFormatted;
    UINT64& g_diskSectorCount = AppState().g_diskSectorCount;
    readWriteInterface*& g_imageReader = AppState().g_imageReader;
    UINT32& g_imagePageId = AppState().g_imagePageId;
    BYTE& g_reopenImage = AppState().g_reopenImage;
    CString& g_searchPattern = AppState().g_searchPattern;
    CString& g_rootItemText = AppState().g_rootItemText;

    // Shows the "Another instance" message and ends when another program
    // holds the single-instance lock; otherwise runs the image page as the
    // main window until it closes. Always FALSE: the program then ends.
    BOOL InitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()
};

// The one application object (wizard/app_instance.cpp, linked into the
// programs).
extern CWendrakeApp theApp;
