// The state the pages, readers, discovery, parsers and carving share
// through the application object. It lives here, below the wizard, so the
// engine can reach it without including a page; the application object
// exposes the same instance.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

class readWriteInterface;

struct AppSharedState {
    BYTE g_driveFormatted = 0;
    UINT64 g_diskSectorCount = 0;
    readWriteInterface* g_imageReader = nullptr;
    UINT32 g_imagePageId = 0;
    BYTE g_reopenImage = 0;
    CString g_searchPattern;
    CString g_rootItemText;
};

AppSharedState& AppState();
