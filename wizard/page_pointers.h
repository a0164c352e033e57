// The global page pointers: each holds the newest page of its kind, set by
// the page that creates it. The results page's two pointers belong to the
// two pages that create it.
#pragma once

class DriveParsingModes;
class PopulateDriveDlg;
class ParceModeNtfsDlg;
class RawRecoveryDialog;
class advanceOptions;
class VolumeScanDlg;

extern DriveParsingModes* g_pDriveParsingModes;
extern PopulateDriveDlg* g_pPopulateDriveDlg;
extern ParceModeNtfsDlg* g_pParceModeNtfsDlg;
extern RawRecoveryDialog* g_pRawRecoveryDialog;
extern advanceOptions* g_pAdvanceOptions;
// The results page as the recovery-mode page made it (standard and deep
// modes); the advanced-options page keeps its own.
extern VolumeScanDlg* g_pVolumeScanDlg;
