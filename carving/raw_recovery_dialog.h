// RawRecoveryDialog: the raw-recovery page (151), which the volume list
// page opens when the user gives the selected volume the file system
// "RAW". It loads the types of the default settings file beside the
// program and of a file the user chooses into a carving engine, scans the
// volume with it on a worker thread, and lists what it finds in its tree
// by category; a click on a category lists its files. Setting opens the
// signature editor. It writes nothing.
//
// Threads: the worker reaches the page's windows only through the layer,
// which carries every window call to the user-interface thread. Parse
// runs once per page. The page goes only after its worker has ended.
#pragma once

#include "my_jpg.h"
#include "settings_record.h"

#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/wizard_page.h"

#include "platform/win32/cfile.h"

#include <atomic>
#include <memory>

class RawRecoveryDialog : public WizardPage {
public:
    RawRecoveryDialog();
    ~RawRecoveryDialog() override;

    // The program's folder followed by "FileSetting.txt".
    CString settingsPath;
    // Filled only by the hidden folder chooser; nothing uses it.
    CString outputFolder;
    // Both loaders read through it; closed before each load.
    CFile settingsFile;
    // The index of the last record of the file loaded last.
    int lastIndex = 0;
    std::unique_ptr<myJpg> engine;
    CWinThread* worker = nullptr;
    // 1 from the start of Parse until the scan ends or Parse fails.
    std::atomic<int> busy{0};
    int folderIconIndex = 0;
    // 134, set by the volume list page.
    int prevPageId = -1;

    CEdit outputFolderEdit;
    CProgressCtrl progress;
    CCheckTreeCtrl tree;
    CListCtrl fileList;
    CButton loadDefaultItems;
    CEdit settingsPathEdit;
    CMFCButton backButton;
    CButton browseSettingsButton;
    CMFCButton settingButton;
    CMFCButton pauseButton;
    CMFCButton resumeButton;
    CMFCButton stopButton;
    CStatic statusText;
    CMFCButton parseButton;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void PostNcDestroy() override { delete this; }

    afx_msg void OnParse();
    afx_msg void OnBrowseSettingsFile();
    afx_msg void OnSetting();
    afx_msg void OnStop();
    afx_msg void OnPause();
    afx_msg void OnResume();
    afx_msg void OnBack();
    afx_msg void OnCloseBox();
    afx_msg void OnExit();
    afx_msg LRESULT OnTreeNotify(WPARAM flags, LPARAM item);

    static UINT RawScanThread(LPVOID page);
    // The default settings: nothing happens when the file cannot be opened.
    void LoadSettingsFile(const CString& path);
    // The user's settings: FALSE, with a box, when they cannot be loaded.
    BOOL LoadUserSettingsFile(const CString& path);

    DECLARE_MESSAGE_MAP()

private:
    // Reads the open settings file and closes it, makes the engine if there
    // is none, and appends the file's types; the box and false when the
    // file is refused.
    bool loadSettings(SettingsFileKind kind);
    void showWorkControls(bool show);
    // Parse failed before the scan: the status, and the page no longer busy.
    void endParse();
    bool workerAlive() const;
    // Resumes a paused worker until it runs again.
    void wakeWorker();
    // Stops the scan and waits for the worker, serving what it sends.
    void stopAndJoinWorker();
};

// The raw-recovery page object the volume list page's Next creates (it
// deletes itself when its window goes).
RawRecoveryDialog* NewRawRecoveryDialog();
