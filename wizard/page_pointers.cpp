/*
 * Defines the six global page pointers, each null until the page that creates its page sets it.
 */
#include "page_pointers.h"

DriveParsingModes* g_pDriveParsingModes = nullptr;
PopulateDriveDlg* g_pPopulateDriveDlg = nullptr;
ParceModeNtfsDlg* g_pParceModeNtfsDlg = nullptr;
RawRecoveryDialog* g_pRawRecoveryDialog = nullptr;
advanceOptions* g_pAdvanceOptions = nullptr;
VolumeScanDlg* g_pVolumeScanDlg = nullptr;
